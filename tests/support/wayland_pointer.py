"""A pointer for a headless wlroots compositor (sway), whose seat has no
pointer device of its own: a virtual one (the zwlr_virtual_pointer_v1
protocol), spoken on the compositor's socket in Wayland's own wire format,
since Debian packages no client of that protocol. Called by
tests/support/wayland_input.sh:

    python3 wayland_pointer.py move X Y OUTPUT_WIDTH OUTPUT_HEIGHT
    python3 wayland_pointer.py click X Y OUTPUT_WIDTH OUTPUT_HEIGHT

X, Y in logical pixels of an output of OUTPUT_WIDTH x OUTPUT_HEIGHT logical
pixels. The compositor gives the seat a pointer while this program's
virtual one lives: the clients are given a moment to take it up before the
pointer moves, and after, to take the button in.
"""
import os
import socket
import struct
import sys
import time

BUTTON_LEFT = 0x110  # linux/input-event-codes.h
WL_DISPLAY = 1


class Connection:
    def __init__(self):
        path = os.environ["WAYLAND_DISPLAY"]
        if not path.startswith("/"):
            path = os.path.join(os.environ["XDG_RUNTIME_DIR"], path)
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.socket.connect(path)
        self.next_id = 2
        self.buffer = b""

    def new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def send(self, target, opcode, *args):
        """A request; each argument a uint (int), or a string (str)."""
        body = b""
        for arg in args:
            if isinstance(arg, str):
                data = arg.encode() + b"\0"
                body += struct.pack("=I", len(data)) + data + b"\0" * (-len(data) % 4)
            else:
                body += struct.pack("=I", arg & 0xFFFFFFFF)
        self.socket.sendall(struct.pack("=II", target, (8 + len(body)) << 16 | opcode) + body)

    def events(self):
        """The events that have come, each (object, opcode, body)."""
        while True:
            while len(self.buffer) >= 8:
                target, word = struct.unpack("=II", self.buffer[:8])
                size = word >> 16
                if len(self.buffer) < size:
                    break
                yield target, word & 0xFFFF, self.buffer[8:size]
                self.buffer = self.buffer[size:]
            data = self.socket.recv(65536)
            if not data:
                raise ConnectionError("the compositor closed the connection")
            self.buffer += data

    def roundtrip(self, on_event=lambda target, opcode, body: None):
        callback = self.new_id()
        self.send(WL_DISPLAY, 0, callback)  # wl_display.sync
        for target, opcode, body in self.events():
            if target == callback:
                return
            if target == WL_DISPLAY and opcode == 0:
                _, code, length = struct.unpack("=III", body[:12])
                raise RuntimeError(f"protocol error {code}: {body[12:12 + length - 1].decode()}")
            on_event(target, opcode, body)


def string_at(body, offset):
    length = struct.unpack("=I", body[offset:offset + 4])[0]
    return body[offset + 4:offset + 4 + length - 1].decode(), offset + 4 + length + (-length % 4)


def main():
    action, x, y, width, height = sys.argv[1], *(int(float(n)) for n in sys.argv[2:6])
    wayland = Connection()
    registry = wayland.new_id()
    wayland.send(WL_DISPLAY, 1, registry)  # wl_display.get_registry
    globals_ = {}

    def on_global(target, opcode, body):
        if target == registry and opcode == 0:
            name = struct.unpack("=I", body[:4])[0]
            interface, _ = string_at(body, 4)
            globals_.setdefault(interface, name)
    wayland.roundtrip(on_global)
    manager_name = globals_.get("zwlr_virtual_pointer_manager_v1")
    if manager_name is None or "wl_seat" not in globals_:
        sys.exit("the compositor offers no virtual pointer (zwlr_virtual_pointer_v1)")
    seat, manager, pointer = wayland.new_id(), wayland.new_id(), wayland.new_id()
    wayland.send(registry, 0, globals_["wl_seat"], "wl_seat", 1, seat)
    wayland.send(registry, 0, manager_name, "zwlr_virtual_pointer_manager_v1", 1, manager)
    wayland.send(manager, 0, seat, pointer)  # create_virtual_pointer
    wayland.roundtrip()
    # The clients learn of the seat's new pointer and bind it.
    time.sleep(0.3)

    def now():
        return int(time.monotonic() * 1000)
    wayland.send(pointer, 1, now(), x, y, width, height)  # motion_absolute
    wayland.send(pointer, 4)  # frame
    wayland.roundtrip()
    if action == "click":
        time.sleep(0.1)
        for state in (1, 0):
            wayland.send(pointer, 2, now(), BUTTON_LEFT, state)  # button
            wayland.send(pointer, 4)
            wayland.roundtrip()
            time.sleep(0.05)
    elif action != "move":
        sys.exit(f"usage: {sys.argv[0]} move|click X Y OUTPUT_WIDTH OUTPUT_HEIGHT")
    time.sleep(0.3)
    wayland.send(pointer, 8)  # destroy
    wayland.roundtrip()


if __name__ == "__main__":
    main()
