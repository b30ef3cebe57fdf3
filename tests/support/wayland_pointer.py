"""A pointer for a headless wlroots compositor (sway), whose seat has no
pointer device of its own: a virtual one (the zwlr_virtual_pointer_v1
protocol), spoken on the compositor's socket in Wayland's own wire format,
since Debian packages no client of that protocol. Called by
tests/support/wayland_input.sh, one command a call:

    python3 wayland_pointer.py COMMAND ARG...

or, with no command, a pointer that stays for many: commands on stdin, one a
line, each answered "done" on stdout once the compositor has taken it in (or
"error: ..."), until stdin ends. The commands, positions in logical pixels
of the output, where sway's tree gives windows:

    move X Y                 the pointer to X,Y, no button
    click X Y [COUNT]        button 1 clicked COUNT times (1 unless told)
    press X Y SECONDS        button 1 held down that long
    drag X Y TO_X TO_Y       pressed at X,Y, moved halfway, then to TO_X,TO_Y,
                             and released there
    wheel X Y up|down COUNT  COUNT notches of the wheel over X,Y

The compositor gives the seat a pointer while a virtual one lives, and each
client binds it when told: a new pointer waits a moment for that before its
first command. That wait, and Python's own start, are most of what one call
costs under load (about a second then); a pointer that stays pays them once.
The output's size, by which an absolute position is told, is asked of sway
at each command: a change of the output's scale changes it.
"""
import json
import os
import socket
import struct
import sys
import time

BUTTON_LEFT = 0x110  # linux/input-event-codes.h
WL_DISPLAY = 1
# zwlr_virtual_pointer_v1's requests
MOTION_ABSOLUTE, BUTTON, FRAME, AXIS_SOURCE, AXIS_DISCRETE, DESTROY = 1, 2, 4, 5, 7, 8
AXIS_VERTICAL = 0
SOURCE_WHEEL = 0
# The angle of one notch, in degrees, as libinput reports a mouse wheel's.
NOTCH = 15
# s between the steps of an action: a click's press and release are apart,
# as a hand's are, and a client that coalesces motion still sees each step.
STEP = 0.03
# zwp_virtual_keyboard_v1's keymap request, and its format
KEYMAP, XKB_V1 = 0, 1
# A keymap as the compositor compiles it, from the system's XKB files.
KEYMAP_TEXT = """xkb_keymap {
    xkb_keycodes { include "evdev+aliases(qwerty)" };
    xkb_types { include "complete" };
    xkb_compat { include "complete" };
    xkb_symbols { include "pc+us+inet(evdev)" };
};
"""
# i3's IPC, which sway speaks: GET_OUTPUTS.
IPC_MAGIC = b"i3-ipc"
IPC_GET_OUTPUTS = 3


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

    def send(self, target, opcode, *args, fds=()):
        """A request; each argument a uint or int (int), a fixed-point number
        (float) or a string (str); file descriptors go beside it."""
        body = b""
        for arg in args:
            if isinstance(arg, str):
                data = arg.encode() + b"\0"
                body += struct.pack("=I", len(data)) + data + b"\0" * (-len(data) % 4)
            elif isinstance(arg, float):
                body += struct.pack("=i", round(arg * 256))  # wl_fixed_t: 24.8
            else:
                body += struct.pack("=I", arg & 0xFFFFFFFF)
        message = struct.pack("=II", target, (8 + len(body)) << 16 | opcode) + body
        if fds:
            socket.send_fds(self.socket, [message], list(fds))
        else:
            self.socket.sendall(message)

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


def output_size():
    """The first output's size in logical pixels, from sway."""
    ipc = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    ipc.connect(os.environ["SWAYSOCK"])
    with ipc:
        ipc.sendall(IPC_MAGIC + struct.pack("=II", 0, IPC_GET_OUTPUTS))
        data = b""
        while len(data) < 14 or len(data) < 14 + struct.unpack("=I", data[6:10])[0]:
            chunk = ipc.recv(65536)
            if not chunk:
                raise ConnectionError("sway closed its IPC socket")
            data += chunk
    rect = json.loads(data[14:14 + struct.unpack("=I", data[6:10])[0]])[0]["rect"]
    return rect["width"], rect["height"]


def now():
    return int(time.monotonic() * 1000) & 0xFFFFFFFF


class Pointer:
    def __init__(self, stays=False):
        self.wayland = Connection()
        registry = self.wayland.new_id()
        self.wayland.send(WL_DISPLAY, 1, registry)  # wl_display.get_registry
        globals_ = {}

        def on_global(target, opcode, body):
            if target == registry and opcode == 0:
                name = struct.unpack("=I", body[:4])[0]
                interface, _ = string_at(body, 4)
                globals_.setdefault(interface, name)
        self.wayland.roundtrip(on_global)
        manager_name = globals_.get("zwlr_virtual_pointer_manager_v1")
        if manager_name is None or "wl_seat" not in globals_:
            sys.exit("the compositor offers no virtual pointer (zwlr_virtual_pointer_v1)")
        seat, manager, self.id = (self.wayland.new_id() for _ in range(3))
        self.wayland.send(registry, 0, globals_["wl_seat"], "wl_seat", 1, seat)
        self.wayland.send(registry, 0, manager_name, "zwlr_virtual_pointer_manager_v1", 1,
                          manager)
        self.wayland.send(manager, 0, seat, self.id)  # create_virtual_pointer
        self.keyboard = None
        if stays and "zwp_virtual_keyboard_manager_v1" in globals_:
            # A keyboard that types nothing, there for the pointer's life. A
            # seat without a keyboard has no keyboard focus: each of wtype's
            # keyboards, one a call, would give the window the focus and
            # take it away again as it goes, and the window would go
            # inactive between keys, which a desktop's never does.
            keyboards, self.keyboard = self.wayland.new_id(), self.wayland.new_id()
            self.wayland.send(registry, 0, globals_["zwp_virtual_keyboard_manager_v1"],
                              "zwp_virtual_keyboard_manager_v1", 1, keyboards)
            self.wayland.send(keyboards, 0, seat, self.keyboard)  # create_virtual_keyboard
            keymap = KEYMAP_TEXT.encode() + b"\0"
            memory = os.memfd_create("keymap")
            os.write(memory, keymap)
            self.wayland.send(self.keyboard, KEYMAP, XKB_V1, len(keymap), fds=[memory])
            os.close(memory)
        self.wayland.roundtrip()
        # The clients learn of the seat's new pointer and bind it.
        time.sleep(0.3)

    def frame(self, *requests):
        """Requests that make one frame, taken in by the compositor."""
        for opcode, *args in requests:
            self.wayland.send(self.id, opcode, *args)
        self.wayland.send(self.id, FRAME)
        self.wayland.roundtrip()

    def move(self, x, y):
        width, height = output_size()
        # Beyond the output the pointer stays at its edge, as a hand's does.
        x = min(max(round(x), 0), width - 1)
        y = min(max(round(y), 0), height - 1)
        self.frame((MOTION_ABSOLUTE, now(), x, y, width, height))

    def button(self, pressed):
        self.frame((BUTTON, now(), BUTTON_LEFT, 1 if pressed else 0))

    def do(self, command, *args):
        if command == "move":
            self.move(*map(float, args))
        elif command == "click":
            x, y, count = (*map(float, args[:2]), int(args[2]) if len(args) > 2 else 1)
            self.move(x, y)
            for _ in range(count):
                time.sleep(STEP)
                self.button(True)
                time.sleep(STEP)
                self.button(False)
        elif command == "press":
            x, y, seconds = map(float, args)
            self.move(x, y)
            time.sleep(STEP)
            self.button(True)
            time.sleep(seconds)
            self.button(False)
        elif command == "drag":
            x, y, to_x, to_y = map(float, args)
            self.move(x, y)
            time.sleep(STEP)
            self.button(True)
            for step_x, step_y in (((x + to_x) / 2, (y + to_y) / 2), (to_x, to_y)):
                time.sleep(STEP)
                self.move(step_x, step_y)
            time.sleep(STEP)
            self.button(False)
        elif command == "wheel":
            x, y, direction, count = float(args[0]), float(args[1]), args[2], int(args[3])
            if direction not in ("up", "down"):
                raise ValueError(f"wheel up or down, not {direction!r}")
            # A notch away from the user is a negative value on the vertical
            # axis, as wl_pointer has it.
            sign = -1 if direction == "up" else 1
            self.move(x, y)
            for _ in range(count):
                time.sleep(STEP)
                self.frame((AXIS_SOURCE, SOURCE_WHEEL),
                           (AXIS_DISCRETE, now(), AXIS_VERTICAL, float(sign * NOTCH), sign))
        else:
            raise ValueError(f"no command {command!r}")

    def close(self):
        if self.keyboard:
            self.wayland.send(self.keyboard, 3)  # destroy
        self.wayland.send(self.id, DESTROY)
        self.wayland.roundtrip()


USAGE = """usage: wayland_pointer.py [COMMAND ARG...]
    move X Y | click X Y [COUNT] | press X Y SECONDS | drag X Y TO_X TO_Y |
    wheel X Y up|down COUNT; with none, commands on stdin, one a line"""


def main():
    if len(sys.argv) > 1 and sys.argv[1] in ("-h", "--help"):
        print(USAGE)
        return 0
    pointer = Pointer(stays=len(sys.argv) == 1)
    if len(sys.argv) > 1:
        try:
            pointer.do(*sys.argv[1:])
        except (TypeError, ValueError) as error:
            print(f"wayland_pointer.py: {error}\n{USAGE}", file=sys.stderr)
            return 2
        # The clients take the last of it in before the pointer goes.
        time.sleep(0.3)
    else:
        for line in sys.stdin:
            if not line.split():
                continue
            try:
                pointer.do(*line.split())
                print("done", flush=True)
            except (TypeError, ValueError) as error:
                print(f"error: {error}", flush=True)
    pointer.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
