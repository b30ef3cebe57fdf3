#!/usr/bin/python3
"""The memory of a monkey's run and its posted calls' delay, from its log, as
one small PNG:  plot.py LOG PICTURE.png [TITLE]

Above, the program's resident size (under Wine its working set) at each
check, with the end of the warm-up marked; below, the delay of each check's posted calls, on a log
scale, with the 100 ms line."""
import json
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402  (after the back end is chosen)


def main():
    log, picture = sys.argv[1], sys.argv[2]
    title = sys.argv[3] if len(sys.argv) > 3 else None
    header, checks, late = {}, [], []
    with open(log, encoding="utf-8") as lines:
        for line in lines:
            record = json.loads(line)
            if "monkey" in record:
                header = record["monkey"]
            elif "check" in record and record.get("rss_kib"):
                checks.append(record)
            elif "late_ms" in record:
                late.append(record)
    if not checks:
        raise SystemExit(f"plot.py: no checks in {log}")
    minutes = [c["t"] / 60 for c in checks]
    mib = [c["rss_kib"] / 1024 for c in checks]
    figure, (memory, delay) = plt.subplots(2, 1, figsize=(6, 3.6), dpi=100, sharex=True,
                                           gridspec_kw={"height_ratios": [2, 1]})
    memory.plot(minutes, mib, linewidth=1, label="resident")
    # The heap alone, where a log has it: the rest is mapped files and, on
    # Wayland, the window's buffers, whose size follows the output's scale.
    anon = [(c["t"] / 60, c["rss_parts_kib"]["anon"] / 1024) for c in checks
            if c.get("rss_parts_kib", {}).get("anon")]
    if anon:
        memory.plot([t for t, _ in anon], [m for _, m in anon], linewidth=1, label="heap")
        memory.legend(fontsize=7, loc="lower right")
    warm_up = header.get("warm_up", 0) / 60
    memory.axvline(warm_up, color="grey", linestyle=":", linewidth=1)
    # Under Wine the working set, as GetProcessMemoryInfo gives it.
    memory.set_ylabel("working set, MiB" if header.get("platform") == "wine" else "RSS, MiB")
    memory.grid(alpha=0.3)
    memory.set_title(title or f"seed {header.get('seed')}, {checks[-1]['check']} events",
                     fontsize=9)
    calls = [(c["t"] / 60, max(c["rtt_ms"])) for c in checks if c.get("rtt_ms")]
    delay.scatter([t for t, _ in calls], [ms for _, ms in calls], s=3)
    delay.axhline(100, color="red", linewidth=0.8)
    delay.set_yscale("log")
    delay.set_ylabel("call, ms")
    delay.set_xlabel("minutes")
    delay.grid(alpha=0.3)
    figure.tight_layout()
    figure.savefig(picture)


if __name__ == "__main__":
    main()
