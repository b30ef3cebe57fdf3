#!/usr/bin/env python3
"""Writes the seed inputs of regulator_fuzz into fuzz/corpus/.

Run by hand after a change of the input layout (see the head of
regulator_fuzz.cpp); the files it writes are committed.
"""
import pathlib
import struct

REGULATION, TICKS, SENSE, STATE = range(4)
OUT_LEVEL, AD_LEVEL, PREV_DELTA, POSITION, FLAGS = range(5)


def tenths(value, lo):
    """A number given in tenths of the window's range that starts at lo."""
    return bytes([1]) + struct.pack("<H", round((value - lo) * 10))


def raw_number(value):
    return bytes([0]) + struct.pack("<d", value)


def integer(value, lo):
    return bytes([1]) + struct.pack("<H", value - lo)


def raw_integer(value):
    return bytes([0]) + struct.pack("<i", value)


def cycle(set_value, real, prop=5.0, integ=360):
    def number(value, lo):
        return tenths(value, lo) if isinstance(value, float) else value

    return (bytes([REGULATION]) + number(set_value, -20) + number(real, -20) + number(prop, 1)
            + (integer(integ, 0) if isinstance(integ, int) else integ))


def ticks(count, korak=10):
    return bytes([TICKS, count - 1]) + (integer(korak, 0) if isinstance(korak, int) else korak)


def sense(direction):
    return bytes([SENSE, {1: 0, -1: 1}[direction]])


def state(field, value):
    return bytes([STATE, field]) + value


SEEDS = {
    # One degree below the set value, as a user would start it.
    "road": sense(1) + cycle(31.0, 30.0) * 4 + ticks(120) + cycle(31.0, 30.5) + ticks(60),
    "drying": sense(-1) + cycle(29.0, 30.0) * 3 + ticks(110, 0) + cycle(30.0, 30.0),
    # Above the band, straight to below it, then back in band.
    "forced": cycle(35.1, 30.0) + ticks(200) + cycle(24.9, 30.0) + ticks(200) + cycle(35.0, 30.0)
              + ticks(100),
    "nan": cycle(raw_number(float("nan")), 30.0) + cycle(31.0, 30.0),
    # In band with a band of zero: division by zero; with a subnormal band and
    # a change of error: an increment beyond a double.
    "zero-band": cycle(30.0, 30.0, raw_number(0.0)) + cycle(30.1, 30.0)
                 + cycle(30.0, 30.0, raw_number(1e-320)),
    "saturation": state(OUT_LEVEL, raw_integer(2**31 - 100)) + cycle(35.0, 30.0)
                  + ticks(5, raw_integer(-2**31)) + state(OUT_LEVEL, raw_integer(-2**31 + 100))
                  + cycle(25.0, 30.0) + ticks(5, raw_integer(2**31 - 1)),
    "carried-fraction": state(AD_LEVEL, raw_number(-0.7)) + state(POSITION, struct.pack("<H", 500))
                        + state(FLAGS, bytes([1 * 3])) + cycle(30.0, 30.1, 100.0, 0) + ticks(3),
}

corpus = pathlib.Path(__file__).resolve().parent / "corpus"
corpus.mkdir(exist_ok=True)
for name, data in SEEDS.items():
    (corpus / name).write_bytes(data)
