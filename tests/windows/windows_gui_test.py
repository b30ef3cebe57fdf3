#!/usr/bin/env python3
"""The Windows program as a user on Windows meets it, under Wine.

Run inside tests/windows/wine_session.sh, which gives a fresh Wine prefix and an X
server of its own:

    tests/windows/wine_session.sh PREFIX tests/windows/windows_gui_test.py SETUP.EXE LINUX_PROGRAM OUT LISTENER

1. On Windows 8.1 and on Windows 10 before 1809, which Qt 6.8 does not run
   on, the installer stops and installs nothing. Elsewhere it installs silently (/S), first into a
   folder of the user's choosing (/D=). While that copy runs, its
   uninstaller removes nothing and says so in its exit status, and a new
   install stops the same way. Once it is closed, an install into Program
   Files removes that copy first. The program, its Start-menu entry (which
   starts it in its own folder), the uninstaller and its entry among the
   installed programs are there.
2. The installed program opens a window titled "Regulation" that shows the
   layout and defaults of the Linux window (LINUX_PROGRAM), region by region:
   each input and result field holds text of about the same width, as does
   each caption of the type selector; the bar is empty.
3. Keys typed into REAL (20.0) and Travel (1) are taken: the error is then
   twice the band, the valve is driven open, and the bar, read from the
   screen, fills within a few seconds. For a minute then, REAL is typed to
   either side of the band in turn: the photographs show the bar driven to
   0 % and to 100 % with the lamp of the direction lit red, each travel
   taking Travel seconds within 10 %, as the bar's fill from 10 % to 90 %
   tells it; the program runs on and shows nothing but its window.
   Meanwhile a UI Automation client of the tests' own
   (LISTENER, tests/windows/uia_listener.cpp) subscribes to the window's
   notifications, as a screen reader does, and what it got is printed. The
   valve's starts and stops must reach UI Automation as notifications of
   the kind Other, processed All (Qt's polite announcement), each once,
   with one drive message for each travel, OPEN and CLOSE in turn: as the
   client hears them where it can subscribe, else as Wine's trace of its
   UiaRaiseNotificationEvent shows them (Wine 10's is a stub, which traces
   its arguments and raises nothing).
4. At each display scale a Windows laptop may run at (100 % to 200 %, the
   registry's LogPixels), the window takes its design size scaled, and
   every caption of its layout is read back, as written, from its
   photograph (tests/support/caption_ocr.py, by OCR): a glyph drawn with columns
   missing reads as another letter.
   Passed off as Windows 11, it keeps every field's width in the layout.
5. The uninstaller removes every file it installed, and leaves a file of
   the user's in its folder.
6. The zip, unpacked into a fresh folder, runs from there: its program
   opens its window and loads Qt's plugins from that folder. Its
   regulation.exe is a GUI program and carries the program's icon and its
   version information.

What the installer writes that a Windows user sees is read back: the entry
in Apps & features (name, version, publisher, icon) and the Start-menu
entry with the program it starts.

SETUP.EXE's name gives the version, and the zip lies beside it. Screenshots
of both windows are left in OUT. Prints one line per check and
'N passed, N failed' at the end; exits 1 if any check failed.
"""

import os
import re
import struct
import shutil
import subprocess
import sys
import time
import zipfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))
import caption_ocr  # noqa: E402  (found in tests/support)

INSTALL_DIR = "C:\\Program Files\\Regulation"
ROOT = Path(__file__).resolve().parents[2]
UI_FILE = ROOT / "ui" / "URegul.ui"
# The icon the program's file and its entries show.
ICON = ROOT / "ui" / "icons" / "regulation.ico"
# The name and publisher the installer registers (data/regulation.nsi) and
# the program's version information holds (ui/regulation.rc.in).
NAME, PUBLISHER = "Regulation", "the regulation developers"
# A fresh folder the zip is unpacked into.
UNPACKED_DIR = "C:\\Unpacked"
# s of a whole travel at Travel 1, as typed.
TRAVEL = 1.0
# s between two messages of the valve's movement at least
# (ui/accessibility/AnnouncementPacer.h).
MESSAGE_GAP = 4.5
# The message that a forced travel starts with, by its lamp.
DRIVES = {"OPEN": "OPEN: valve driven fully open", "CLOSE": "CLOSE: valve driven fully closed"}
# The display's scale as Windows keeps it: dots per inch, 96 being 100 %.
DESKTOP_KEY = "HKCU\\Control Panel\\Desktop"
SCALES = (96, 120, 144, 168, 192)
# The program at each scale with Qt's default, DirectWrite, and at 100 % also
# through Qt's GDI engine. Under Wine, DirectWrite sets Wine's Tahoma at 100 %
# with its ink a pixel or two above the ascent it reports, so the captions of
# the window's top row lose their tops at the window's edge; Windows' own
# fonts are not Wine's, and the shipped program keeps Qt's default. At
# 125 % and more Wine's DirectWrite draws them whole.
GDI = ("-platform", "windows:nodirectwrite")
SCALE_RUNS = tuple((dpi, ()) for dpi in SCALES) + ((96, GDI),)
# A folder of the user's choosing. NSIS takes /D= and _?= unquoted, which
# Wine's own command line gives only to a path without spaces.
OTHER_DIR = "C:\\Elsewhere"
SHORTCUT = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Regulation.lnk"
UNINSTALL_KEY = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Regulation"
VERSION_KEY = "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion"
# Windows versions the program does not run on, as Wine passes for them:
# Windows 8.1, and Windows 10 before 1809 (build 17763), 1803's build 17134
# put where Wine reads the build from.
OLDER_WINDOWS = (
    ("Windows 8.1", [("winecfg", "-v", "win81")]),
    ("Windows 10 1803", [("reg", "add", VERSION_KEY, "/v", name, "/t", "REG_SZ", "/d", "17134",
                          "/f") for name in ("CurrentBuildNumber", "CurrentBuild")]),
)

# The plugins the program takes from its folder: the windows platform and
# the native styles; without the latter Qt would draw in its Fusion style.
PLUGINS = ("platforms\\qwindows.dll", "styles\\qmodernwindowsstyle.dll")

# The window's client area at 100 % (the layout in ui/URegul.ui).
DESIGN_SIZE = (295, 292)
# The fields, by caption, at their design places in the window (the layout
# in ui/URegul.ui): left edge of the column and the group's rows.
COLUMNS = {"left": 10, "second": 82, "third": 154, "right": 226}
FIELD_WIDTH = 50
VALUE_ROWS = (0, 64)
PARAMETER_ROWS = (64, 128)
RESULT_ROWS = (128, 192)
FIELDS = {
    "SET": ("left", VALUE_ROWS),
    "REAL": ("second", VALUE_ROWS),
    "Prop": ("left", PARAMETER_ROWS),
    "Integ": ("second", PARAMETER_ROWS),
    "Travel": ("third", PARAMETER_ROWS),
    "Step": ("right", PARAMETER_ROWS),
    "Delta": ("left", RESULT_ROWS),
    "d_level": ("second", RESULT_ROWS),
    "ad_level": ("third", RESULT_ROWS),
    "OutLevel": ("right", RESULT_ROWS),
}
# A message the window tells of the valve's movement
# (ui/accessibility/MovementAnnouncer.cpp).
MOVEMENT = re.compile(r"OPEN: valve (opening|driven fully open)|CLOSE: valve "
                      r"(closing|driven fully closed)|Valve stopped at \d+ %")
# A notification as the listener prints it: kind, processing, activity, text.
HEARD = re.compile(r'^notification: kind (\d+), processing (\d+), activity "(.*)": (.*)$', re.M)
# Wine's trace of a call to its stub UiaRaiseNotificationEvent (channel
# fixme+uiautomation): provider, kind, processing, text, activity.
RAISED = re.compile(r'fixme:uiautomation:UiaRaiseNotificationEvent \([0-9A-Fa-f]+, (\d+), (\d+), '
                    r'L"(.*)", L"(.*)"\): stub$', re.M)
# NotificationKind_Other and NotificationProcessing_All: how Qt raises a
# polite announcement.
KIND_OTHER, PROCESSING_ALL = 4, 2
# The program's own trace channel: Wine's UI Automation stubs, and no more.
UIA_TRACE = "-all,fixme+uiautomation"
# What a spin box's buttons take of its white inside, on its right.
SPIN_BUTTONS = 12
# The type selector's two items, one a line, in its right half of the top row.
ITEMS = {"Heating": (152, 16, 136, 22), "Drying": (152, 38, 136, 22)}
# The valve's bar, inside the "View" group, above the lamps.
BAR = (15, 205, 104, 30)
# The lamps below it, by caption, with a few pixels about each.
LAMPS = {"OPEN": (14, 234, 36, 28), "CLOSE": (84, 234, 36, 28)}

results = []


def check(name, ok, detail=""):
    # As a bool: a check given an empty list (no travel times seen) fails,
    # and is counted among the failed, which only False is.
    ok = bool(ok)
    results.append(ok)
    print(("PASS  " if ok else "FAIL  ") + name + (f": {detail}" if detail else ""), flush=True)
    return ok


def run(*command, **kwargs):
    return subprocess.run(command, check=True, capture_output=True, text=True, **kwargs).stdout


def wine(*command, timeout=300):
    return subprocess.run(["wine", *command], capture_output=True, text=True, timeout=timeout)


def unix_path(windows_path):
    out = run("winepath", "-u", windows_path).strip()
    return Path(out)


class Image:
    """An RGB screenshot, read through ImageMagick as a binary PPM."""

    def __init__(self, data):
        fields = data.split(maxsplit=4)
        assert fields[0] == b"P6" and fields[3] == b"255", "not an 8-bit PPM"
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = fields[4]

    @classmethod
    def from_pixmap(cls, data, width, height):
        """An image from an X server's ZPixmap of 24-bit colour, four bytes
        a pixel, blue first (Xvfb's, little-endian)."""
        assert len(data) == 4 * width * height, "not a 32-bit-per-pixel ZPixmap"
        pixels = bytearray(3 * width * height)
        pixels[0::3], pixels[1::3], pixels[2::3] = data[2::4], data[1::4], data[0::4]
        image = cls.__new__(cls)
        image.width, image.height, image.pixels = width, height, bytes(pixels)
        return image

    def rgb(self, x, y):
        i = 3 * (y * self.width + x)
        return self.pixels[i], self.pixels[i + 1], self.pixels[i + 2]

    def region(self, x, y, w, h):
        for row in range(max(y, 0), min(y + h, self.height)):
            for col in range(max(x, 0), min(x + w, self.width)):
                yield col, row, self.rgb(col, row)


def white(rgb):
    return min(rgb) >= 248


def ink(rgb):
    return sum(rgb) / 3 < 130


def red(rgb):
    r, g, b = rgb
    return r >= 200 and g <= 80 and b <= 80


def bluish(rgb):
    r, g, b = rgb
    return b > r + 40 and max(rgb) - min(rgb) >= 60


def field_box(image, column, rows):
    """The white inside of the field in this column and group, or None. A
    photograph smaller than the layout, of a window drawn at another size,
    is looked at as far as it goes."""
    x0, (top, bottom) = COLUMNS[column], rows
    right = min(x0 + FIELD_WIDTH + 4, image.width)
    inside = range(x0, min(x0 + FIELD_WIDTH, right))
    white_rows = [y for y in range(top, min(bottom, image.height))
                  if sum(white(image.rgb(x, y)) for x in inside) > 25]
    if len(white_rows) < 8:
        return None
    y0, y1 = white_rows[0], white_rows[-1]
    white_cols = [x for x in range(x0 - 4, right)
                  if sum(white(image.rgb(x, y)) for y in range(y0, y1 + 1)) > (y1 - y0) // 2]
    # White rows with no white column across them: no field's inside, as in
    # a style that draws its fields otherwise.
    if not white_cols:
        return None
    return white_cols[0], y0, white_cols[-1] - white_cols[0] + 1, y1 - y0 + 1


def ink_width(image, box, right_margin=0):
    """How wide the text inside a box is, in pixels; 0 if it holds none. The
    right margin leaves out what the box holds there (a spin box's buttons)."""
    x, y, w, h = box
    columns = {col for col, _, rgb in image.region(x + 1, y + 1, w - 2 - right_margin, h - 2)
               if ink(rgb)}
    return max(columns) - min(columns) + 1 if columns else 0


def bar_filled(image):
    """The share of the bar's inside that shows its chunk colour. The inside
    is what is white (empty) or chunk-coloured: a style may write the
    percentage beside the bar, on the window's grey."""
    x, y, w, h = BAR
    inside, chunk = set(), set()
    for col, _, rgb in image.region(x, y, w, h):
        if bluish(rgb):
            chunk.add(col)
        if bluish(rgb) or white(rgb):
            inside.add(col)
    return len(chunk) / len(inside) if len(inside) >= 40 else 0.0


def window_geometry(window):
    """X, Y, WIDTH and HEIGHT of a window, as xdotool gives them."""
    return {key: int(value) for key, value in
            (line.split("=") for line in
             run("xdotool", "getwindowgeometry", "--shell", window).split())
            if key != "WINDOW"}


def client_area(geometry, size=DESIGN_SIZE):
    """The window's client area of this size: where it lies in the X window,
    inside Wine's frame if Wine draws one."""
    width, height = geometry["WIDTH"], geometry["HEIGHT"]
    border = (width - size[0]) // 2
    return border, height - size[1] - border, width, height


def find_window(title, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                               capture_output=True, text=True).stdout.split()
        if found:
            return found[-1]
        time.sleep(0.2)
    return None


def client_image(window, path, size=DESIGN_SIZE):
    """The screenshot of a window's client area of this size (at 100 %, in
    the layout's coordinates)."""
    left, top, _, _ = client_area(window_geometry(window), size)
    run("import", "-window", window, str(path))
    run("convert", str(path), "-crop", f"{size[0]}x{size[1]}+{left}+{top}", "+repage", str(path))
    return Image(subprocess.run(["convert", str(path), "-depth", "8", "ppm:-"],
                                check=True, capture_output=True).stdout)


def compare_layouts(linux, windows):
    """Region by region: every field shows text of about the same width on
    both, and so does each item of the type selector."""
    for name, (column, rows) in FIELDS.items():
        boxes = field_box(linux, column, rows), field_box(windows, column, rows)
        if not check(f"field {name} is there on both", all(boxes), f"{boxes}"):
            continue
        buttons = SPIN_BUTTONS if rows != RESULT_ROWS else 0
        widths = [ink_width(image, box, buttons) for image, box in zip((linux, windows), boxes)]
        check(f"field {name} shows its default on both", min(widths) > 0 and
              0.5 <= widths[1] / widths[0] <= 2, f"text {widths[0]} px on Linux, "
              f"{widths[1]} px on Windows")
    for name, box in ITEMS.items():
        widths = [ink_width(image, box) for image in (linux, windows)]
        check(f"type item {name} on both", min(widths) > 0 and
              0.5 <= widths[1] / widths[0] <= 2, f"{widths[0]} px, {widths[1]} px")
    check("bar empty at rest on both", bar_filled(linux) < 0.05 and bar_filled(windows) < 0.05,
          f"{bar_filled(linux):.2f}, {bar_filled(windows):.2f}")


def type_into(window, image, column, rows, text):
    """Clicks into a field, replaces its text and leaves it with Tab. A
    field not found in the photograph is not typed into: the checks of what
    the typing does then fail, and the others still run."""
    box = field_box(image, column, rows)
    if box is None:
        print(f"      not typed: no field in the {column} column at rows {rows}", flush=True)
        return
    geometry = window_geometry(window)
    left, top, _, _ = client_area(geometry)
    x = geometry["X"] + left + box[0] + box[2] // 2
    y = geometry["Y"] + top + box[1] + box[3] // 2
    run("xdotool", "mousemove", str(x), str(y), "click", "1")
    time.sleep(0.3)
    run("xdotool", "key", "ctrl+a")
    run("xdotool", "type", "--delay", "50", text)
    run("xdotool", "key", "Tab")
    time.sleep(0.3)


def visible_windows():
    """The X windows on the screen, by id."""
    return set(subprocess.run(["xdotool", "search", "--onlyvisible", "--name", ""],
                              capture_output=True, text=True).stdout.split())


def lamps_lit(image):
    """The lamps that show red, the colour of an active output: a lamp's
    face, inside its frame, is some 16 by 14 pixels."""
    return {name for name, (x, y, w, h) in LAMPS.items()
            if sum(red(rgb) for _, _, rgb in image.region(x, y, w, h)) >= 100}


def watch_travel(window, seconds):
    """Photographs the window's client area as fast as it can for a while:
    (time, bar's fill, lamps lit) of each photograph. The photographs come
    through this script's own X connection (python-xlib), each timed at the
    middle of its request and reply, a few milliseconds apart: a program
    started for each one (import) would add its own start-up to its time,
    which a loaded machine stretches by tenths of a second, and a travel's
    time would take that for the valve's."""
    from Xlib import X, display
    left, top, _, _ = client_area(window_geometry(window))
    screen = display.Display()
    try:
        drawable = screen.create_resource_object("window", int(window))
        seen = []
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            asked = time.monotonic()
            grabbed = drawable.get_image(left, top, *DESIGN_SIZE, X.ZPixmap, 0xFFFFFFFF)
            at = (asked + time.monotonic()) / 2
            image = Image.from_pixmap(grabbed.data, *DESIGN_SIZE)
            seen.append((at, bar_filled(image), lamps_lit(image)))
    finally:
        screen.close()
    return seen


def travel(seen, lamp, full):
    """A travel, as the photographs show it: the lamp of its direction lit
    alone, then the bar at its end (full or empty). The time the whole travel
    takes, from the bar's fill while it lies between 10 % and 90 %: its
    slope against the photographs' times, fitted by least squares, so that
    no photograph's lateness, about a tenth of a second under Wine, counts
    whole. With it, the photographs in between and the longest time between
    two of them: a slow valve is seen in many, a starved photographer in a
    few with a long gap. None if the lamp never lit, the bar never got to its
    end, or fewer than three photographs saw it in between."""
    lit = next((i for i, (_, _, lamps) in enumerate(seen) if lamps == {lamp}), None)
    if lit is None:
        return None
    end = next((i for i in range(lit, len(seen))
                if (seen[i][1] >= 0.97 if full else seen[i][1] <= 0.03)), None)
    if end is None:
        return None
    # From the photograph before the lamp lit: the bar may have moved by then.
    between = [(at, filled) for at, filled, _ in seen[max(lit - 1, 0):end + 1]
               if 0.1 <= filled <= 0.9]
    if len(between) < 3:
        return None
    mean_at = sum(at for at, _ in between) / len(between)
    mean_filled = sum(filled for _, filled in between) / len(between)
    spread = sum((at - mean_at) ** 2 for at, _ in between)
    slope = sum((at - mean_at) * (filled - mean_filled) for at, filled in between) / spread
    gap = max(b - a for (a, _), (b, _) in zip(between, between[1:]))
    return (1 / abs(slope), len(between), gap) if slope else None


def forced_travels(window, image, program, out, listener, trace, seconds=66):
    """REAL typed to either side of the band, in turn, for a minute at Travel
    1: the valve is driven fully closed and fully open, each travel in
    Travel seconds within 10 %, with the lamp of its direction lit, as the
    photographs show them; its every start and stop is told to assistive
    tools, here as UI Automation notifications while the listener listens.
    Nothing may crash, and nothing may speak to the operator. A travel
    starts no sooner than two of the pacer's gaps after the one before: its
    start and its stop are then each told, whatever the gap."""
    shown = visible_windows()
    # The fill before, and its messages, told and done with.
    time.sleep(2 * MESSAGE_GAP + 1)
    traced = len(trace.read_text(errors="replace"))
    listening = subprocess.Popen(["wine", listener, str(seconds + 15)], stdout=subprocess.PIPE,
                                 text=True)
    setup = []
    for line in listening.stdout:
        setup.append(line)
        if line.strip() == "listening":
            break
    deadline = time.monotonic() + seconds
    travels, times = [], []
    while time.monotonic() < deadline and program.poll() is None:
        typed = time.monotonic()
        closing = len(travels) % 2 == 0  # the bar starts full
        type_into(window, image, *FIELDS["REAL"], "40.0" if closing else "20.0")
        # The step comes with the controller's next period, up to a second
        # after the value is taken; a travel of Travel 1 s then follows.
        taken = travel(watch_travel(window, 4), "CLOSE" if closing else "OPEN",
                       full=not closing)
        travels.append(taken)
        if taken is not None:
            times.append(taken)
        time.sleep(max(0.0, typed + 2 * MESSAGE_GAP + 1.5 - time.monotonic()))
    check(f"{len(travels)} forced travels at Travel 1 in {seconds} s: the program runs on",
          program.poll() is None,
          "" if program.poll() is None else f"ended with exit {program.poll()}")
    missed = [i for i, taken in enumerate(travels) if taken is None]
    check("each travel drives the bar to its end with its own lamp lit", travels and not missed,
          f"travels {missed} of {len(travels)} did not" if missed else
          f"{len(travels) // 2 + len(travels) % 2} to 0 % under CLOSE, "
          f"{len(travels) // 2} to 100 % under OPEN")
    check(f"each full travel takes Travel, {TRAVEL:g} s, within 10 %",
          times and all(abs(t - TRAVEL) <= 0.1 * TRAVEL for t, _, _ in times),
          ", ".join(f"{t:.2f} s" if abs(t - TRAVEL) <= 0.1 * TRAVEL else
                    f"{t:.2f} s ({photos} photographs, {gap:.2f} s apart at most)"
                    for t, photos, gap in times) if times else "none seen")
    new = visible_windows() - shown
    check("and shows no message", not new,
          ", ".join(run("xdotool", "getwindowname", w).strip() for w in new))
    heard = "".join(setup) + listening.communicate(timeout=seconds + 120)[0]
    drives = [DRIVES["CLOSE" if i % 2 == 0 else "OPEN"] for i in range(len(travels))]
    movement_notified(heard, trace.read_text(errors="replace")[traced:], drives)


def movement_notified(heard, trace, drives):
    """What the listener heard, printed; the notifications of the valve's
    movement checked as the client heard them, or else as Wine's trace shows
    them raised: each of the kind Other, processed All, none twice in a row,
    and the drive messages those of the travels typed (`drives`), in their
    order."""
    for line in heard.splitlines():
        if not line.startswith("notification:"):
            print("      listener: " + line, flush=True)
    if "AddNotificationEventHandler: 0x00000000" in heard:
        source = "as a UI Automation client hears them"
        calls = [(int(kind), int(processing), text)
                 for kind, processing, _, text in HEARD.findall(heard)]
    else:
        print("      not verified: a client hearing the notifications, which it could not "
              "subscribe to (above)", flush=True)
        source = "as Wine's trace of UiaRaiseNotificationEvent shows them"
        calls = [(int(kind), int(processing), text)
                 for kind, processing, text, _ in RAISED.findall(trace)]
    texts = [text for _, _, text in calls]
    print(f"      {len(calls)} notifications: " + "; ".join(texts), flush=True)
    wrong = [call for call in calls if not MOVEMENT.fullmatch(call[2]) or
             call[:2] != (KIND_OTHER, PROCESSING_ALL)]
    # The pacer never tells the same message twice in a row.
    doubled = [a for a, b in zip(texts, texts[1:]) if a == b]
    told = [text for text in texts if text in DRIVES.values()]
    check(f"the valve's starts and stops reach UI Automation, {source}",
          bool(calls) and not wrong and not doubled,
          f"not movement or not (Other, All): {wrong}" if wrong else
          f"twice in a row: {doubled}" if doubled else f"{len(calls)}" if calls else "none")
    check(f"one drive message for each of the {len(drives)} travels, OPEN and CLOSE in turn",
          drives and told == drives, f"told {told}")


def scaled(length, dpi):
    """A length of the layout at this scale, rounded half up as Qt rounds a
    window's size."""
    return (length * dpi + 48) // 96


def client_size(window):
    """The size of the window's client area: all of the X window when no
    window manager has Wine draw a frame around it, as here."""
    geometry = window_geometry(window)
    return geometry["WIDTH"], geometry["HEIGHT"]


def end_wine():
    """Ends the Wine session, if one still runs: its programs and its server."""
    subprocess.run(["wineserver", "-k"], capture_output=True)
    run("wineserver", "-w")


def text_at_scales(program, out):
    """The program started anew at each scale, as after a sign-in with the
    display's scale changed (Wine reads LogPixels when it starts)."""
    for dpi, options in SCALE_RUNS:
        wine("reg", "add", DESKTOP_KEY, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f")
        end_wine()
        percent = dpi * 100 // 96
        engine = " through GDI" if options else ""
        started = subprocess.Popen(["wine", program, *options], env=dict(os.environ, LC_ALL="C"))
        window = find_window("Regulation", 60)
        if not check(f"window opens at {percent} %{engine}", window is not None):
            started.kill()
            continue
        time.sleep(1.5)
        expected = tuple(scaled(length, dpi) for length in DESIGN_SIZE)
        size = client_size(window)
        check(f"window at {percent} %{engine} is the layout scaled", size == expected,
              f"{size[0]} x {size[1]}, not {expected[0]} x {expected[1]}" if size != expected
              else f"{size[0]} x {size[1]}")
        picture = out / f"windows-{percent}{'-gdi' if options else ''}.png"
        client_image(window, picture, size)
        lost = caption_ocr.missing(UI_FILE, picture)
        if dpi == 96 and not options:
            # Qt's default at 100 %, which Wine cannot be checked by: shown,
            # not judged.
            print(f"NOTE  at 100 % through DirectWrite, Wine's Tahoma rises above its ascent"
                  f"{'; not read: ' + ', '.join(lost) if lost else ''} ({picture.name})",
                  flush=True)
        else:
            check(f"every caption read back at {percent} %{engine}", not lost,
                  "not read: " + ", ".join(lost) if lost else "")
        started.terminate()
        end_wine()
        started.wait()
    wine("reg", "add", DESKTOP_KEY, "/v", "LogPixels", "/t", "REG_DWORD", "/d", "96", "/f")
    end_wine()


def layout_on_windows_11(program, out):
    """Wine passed off as Windows 11 for one start of the program: every
    field keeps its place and its width in the layout, as Qt's Windows 11
    style, which widens spin boxes, would not let it."""
    wine("winecfg", "-v", "win11")
    end_wine()
    shown = wine("cmd", "/c", "ver").stdout.strip()
    started = subprocess.Popen(["wine", program], env=dict(os.environ, LC_ALL="C"))
    window = find_window("Regulation", 60)
    if check(f"window opens on Windows 11 ({shown})", window is not None):
        time.sleep(1.5)
        image = client_image(window, out / "windows-11.png")
        boxes = {name: field_box(image, column, rows) for name, (column, rows) in FIELDS.items()}
        wrong = {name: box for name, box in boxes.items()
                 if box is None or not FIELD_WIDTH - 4 <= box[2] <= FIELD_WIDTH + 2}
        check("on Windows 11 every field keeps its width in the layout", not wrong,
              f"{wrong}" if wrong else f"{len(boxes)} fields")
        started.terminate()
    else:
        started.kill()
    end_wine()
    started.wait()
    wine("winecfg", "-v", "win10")
    end_wine()


def registered_location():
    """The install folder the uninstall entry names, or None."""
    key = wine("reg", "query", UNINSTALL_KEY, "/v", "InstallLocation")
    return key.stdout.split("REG_SZ")[-1].strip() if key.returncode == 0 else None


def refused_on_older_windows(setup):
    """Wine passes for an older Windows for one install, then for 10 again."""
    for name, commands in OLDER_WINDOWS:
        for command in commands:
            wine(*command)
        run("wineserver", "-w")
        shown = wine("cmd", "/c", "ver").stdout.strip()
        refused = wine(str(setup), "/S")
        run("wineserver", "-w")
        wine("winecfg", "-v", "win10")
        run("wineserver", "-w")
        # 2 is the exit status of an installer its script stops.
        check(f"installing on {name} fails and installs nothing",
              refused.returncode == 2 and registered_location() is None and
              not unix_path(INSTALL_DIR).exists(), f"{shown}: exit {refused.returncode}")


def refused_while_running(setup):
    """Installs into another folder and starts that copy; while it runs, its
    uninstaller and a new install must both stop, removing nothing."""
    installed = wine(str(setup), "/S", "/D=" + OTHER_DIR)
    run("wineserver", "-w")
    program = unix_path(OTHER_DIR + "\\regulation.exe")
    check("installed into a folder of the user's choosing",
          installed.returncode == 0 and program.is_file() and
          registered_location() == OTHER_DIR, f"exit {installed.returncode}")
    running = subprocess.Popen(["wine", OTHER_DIR + "\\regulation.exe"],
                               env=dict(os.environ, LC_ALL="C"))
    if not check("that copy runs", find_window("Regulation", 60) is not None):
        running.kill()
        return
    uninstaller = unix_path(OTHER_DIR + "\\Uninstall.exe")
    shortcut = unix_path(SHORTCUT)

    def untouched():
        return (uninstaller.is_file() and shortcut.is_file() and
                registered_location() == OTHER_DIR)

    # Run in place (_?=), the uninstaller is the process that exits, and
    # with its own status: 2 where its script stops it.
    removed = wine(OTHER_DIR + "\\Uninstall.exe", "/S", "_?=" + OTHER_DIR)
    check("uninstalling a running program fails and removes nothing",
          removed.returncode == 2 and untouched(), f"exit {removed.returncode}")
    again = wine(str(setup), "/S")
    check("installing over a running program fails and removes nothing",
          again.returncode == 2 and untouched(), f"exit {again.returncode}")
    running.terminate()
    run("wineserver", "-k")
    running.wait()


def install_into_program_files(setup):
    """Installs where the installer would on a fresh machine. The folder's
    space reaches the installer unquoted through cmd, which waits for it."""
    windows_setup = run("winepath", "-w", str(setup)).strip()
    installed = wine("cmd", "/c", f"{windows_setup} /S /D={INSTALL_DIR}")
    run("wineserver", "-w")
    return installed


def pe_image(data):
    """What Windows reads from a program's file: its subsystem (2 for a GUI
    program, 3 for a console one) and its resources, {type: {id: bytes}}."""
    lfanew = struct.unpack_from("<I", data, 0x3C)[0]
    if data[lfanew:lfanew + 4] != b"PE\0\0":
        raise ValueError("no PE signature")
    sections, optional_size = struct.unpack_from("<H12xH", data, lfanew + 6)
    optional = lfanew + 24
    magic, = struct.unpack_from("<H", data, optional)
    subsystem, = struct.unpack_from("<H", data, optional + 68)
    directories = optional + (112 if magic == 0x20B else 96)
    resource_rva, _ = struct.unpack_from("<II", data, directories + 2 * 8)
    table = optional + optional_size
    spans = [struct.unpack_from("<8xIIII", data, table + 40 * i) for i in range(sections)]

    def offset(rva):
        for size, address, raw_size, raw in spans:
            if address <= rva < address + max(size, raw_size):
                return raw + rva - address
        raise ValueError(f"RVA {rva:#x} in no section")

    root = offset(resource_rva) if resource_rva else None

    def directory(at):
        named, ids = struct.unpack_from("<12xHH", data, at)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", data, at + 16 + 8 * i)
            yield name, target

    resources = {}
    if root is not None:
        for kind, kinds in directory(root):
            for name, names in directory(root + (kinds & 0x7FFFFFFF)):
                for _, entry in directory(root + (names & 0x7FFFFFFF)):
                    rva, size = struct.unpack_from("<II", data, root + entry)
                    resources.setdefault(kind, {})[name] = data[offset(rva):offset(rva) + size]
    return subsystem, resources


def version_strings(block):
    """The text values of a VS_VERSIONINFO resource, by name, and its fixed
    part's file version as four numbers."""
    strings, fixed = {}, None

    def walk(at, end):
        nonlocal fixed
        while at + 6 <= end:
            length, value_length, text = struct.unpack_from("<HHH", block, at)
            if length == 0:
                break
            key_end = at + 6
            while block[key_end:key_end + 2] != b"\0\0":
                key_end += 2
            key = block[at + 6:key_end].decode("utf-16-le")
            value = (key_end + 2 + 3) & ~3
            value_size = value_length * 2 if text else value_length
            if text and value_length:
                strings[key] = block[value:value + value_size].decode("utf-16-le").rstrip("\0")
            elif key == "VS_VERSION_INFO" and value_length >= 52:
                signature, _, ms, ls = struct.unpack_from("<IIII", block, value)
                if signature == 0xFEEF04BD:
                    fixed = (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
            walk((value + value_size + 3) & ~3, at + length)
            at = (at + length + 3) & ~3

    walk(0, len(block))
    return strings, fixed


def icon_images(ico):
    """The images of an .ico file, as a program's RT_ICON resources hold them."""
    count, = struct.unpack_from("<4xH", ico, 0)
    images = []
    for i in range(count):
        size, at = struct.unpack_from("<8xII", ico, 6 + 16 * i)
        images.append(ico[at:at + size])
    return images


def group_icon_images(resources):
    """The images each of a program's icons (RT_GROUP_ICON, 14) names, from
    its RT_ICON (3) resources: a list of lists, one for each icon."""
    icons = resources.get(3, {})
    groups = []
    for group in resources.get(14, {}).values():
        count, = struct.unpack_from("<4xH", group, 0)
        ids = [struct.unpack_from("<12xH", group, 6 + 14 * i)[0] for i in range(count)]
        groups.append([icons.get(i) for i in ids])
    return groups


def shortcut_target(lnk):
    """The program a shell link starts, from its LinkInfo: the local base
    path and the common path suffix; None if the link has none."""
    if len(lnk) < 76 or lnk[:4] != b"\x4c\0\0\0":
        return None
    flags, = struct.unpack_from("<I", lnk, 20)
    at = 76
    if flags & 1:  # HasLinkTargetIDList: a size, then the list
        at += 2 + struct.unpack_from("<H", lnk, at)[0]
    if not flags & 2:  # HasLinkInfo
        return None
    _, _, info_flags, _, base, _, suffix = struct.unpack_from("<7I", lnk, at)
    if not info_flags & 1:  # VolumeIDAndLocalBasePath
        return None

    def text(offset):
        return lnk[at + offset:lnk.index(b"\0", at + offset)].decode("cp1252")

    return text(base) + text(suffix)


def reg_value(key, name):
    """A registry value's text, or None."""
    found = wine("reg", "query", key, "/v", name)
    for line in found.stdout.splitlines() if found.returncode == 0 else ():
        parts = line.split(None, 2)  # name, type, value
        if len(parts) >= 2 and parts[0] == name:
            return parts[2].strip() if len(parts) == 3 else ""
    return None


def carries_icon(path):
    """Whether a program's file holds the program's icon, every image of it."""
    if not path.is_file():
        return False
    _, resources = pe_image(path.read_bytes())
    wanted = sorted(icon_images(ICON.read_bytes()))
    return any(None not in group and sorted(group) == wanted
               for group in group_icon_images(resources))


def program_file(path, version):
    """regulation.exe as Windows reads it: a GUI program, which opens no
    console beside it, with the program's icon and version information."""
    subsystem, resources = pe_image(path.read_bytes())
    check("regulation.exe is a GUI program", subsystem == 2, f"subsystem {subsystem}")
    check("regulation.exe carries the program's icon", carries_icon(path),
          f"{len(group_icon_images(resources))} icons")
    info = next(iter(resources.get(16, {}).values()), b"")
    strings, fixed = version_strings(info) if info else ({}, None)
    numbers = tuple(int(n) for n in re.findall(r"\d+", version)[:3])
    wanted = {"ProductName": NAME, "CompanyName": PUBLISHER, "FileVersion": version,
              "ProductVersion": version}
    check(f"regulation.exe's version information: {NAME} {version}",
          all(strings.get(k) == v for k, v in wanted.items()) and fixed and
          fixed[:3] == numbers, f"{ {k: strings.get(k) for k in wanted} }, fixed {fixed}")


def runs_from_zip(archive, version, out):
    """The zip unpacked into a fresh folder, with no installed copy about:
    its program opens its window and loads Qt's plugins from that folder."""
    folder = unix_path(UNPACKED_DIR)
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    if not check("the zip is there", archive.is_file(), str(archive)):
        return
    with zipfile.ZipFile(archive) as unpacking:
        unpacking.extractall(folder)
    programs = sorted(folder.glob("*/regulation.exe"))
    if not check("the zip holds one folder with regulation.exe", len(programs) == 1,
                 ", ".join(str(p.relative_to(folder)) for p in programs)):
        return
    program_file(programs[0], version)
    unpacked = UNPACKED_DIR + "\\" + programs[0].parent.name
    trace = out / "zip-trace.log"
    shown = visible_windows()
    with open(trace, "w", encoding="utf-8") as stderr:
        running = subprocess.Popen(["wine", unpacked + "\\regulation.exe"], stderr=stderr,
                                   env=dict(os.environ, LC_ALL="C", WINEDEBUG="+loaddll"))
    window = find_window("Regulation", 60)
    check("the program unpacked from the zip opens its window",
          window is not None and window not in shown)
    time.sleep(1.5)
    loaded = trace.read_text(encoding="utf-8", errors="replace").lower()
    for plugin in PLUGINS:
        check(f"and loads {plugin} from the unpacked folder",
              (unpacked + "\\" + plugin).lower().replace("\\", "\\\\") in loaded)
    running.terminate()
    end_wine()
    running.wait()


def main():
    setup, linux_program, out = Path(sys.argv[1]), sys.argv[2], Path(sys.argv[3])
    listener = sys.argv[4]
    out.mkdir(parents=True, exist_ok=True)
    version = re.fullmatch(r"regulation-(.+)-setup\.exe", setup.name).group(1)
    archive = setup.with_name(f"regulation-{version}-windows-x64.zip")

    # 1. The silent installs.
    refused_on_older_windows(setup)
    refused_while_running(setup)
    installed = install_into_program_files(setup)
    program = unix_path(INSTALL_DIR + "\\regulation.exe")
    uninstaller = unix_path(INSTALL_DIR + "\\Uninstall.exe")
    shortcut = unix_path(SHORTCUT)
    check("installer ran silently", installed.returncode == 0, f"exit {installed.returncode}")
    check("program installed under Program Files", program.is_file(), str(program))
    check("Start-menu entry", shortcut.is_file(), str(shortcut))
    check("uninstaller", uninstaller.is_file(), str(uninstaller))
    other = unix_path(OTHER_DIR)
    check("the copy in the other folder removed first", not other.exists(),
          ", ".join(p.name for p in other.rglob("*")) if other.exists() else "")
    location = registered_location()
    check("registered in Program Files", location == INSTALL_DIR, str(location))
    # The shortcut holds the folder it starts in as a count of UTF-16 units
    # and the text (Wine counts and writes a closing NUL too); the program's
    # and its icon's paths are longer. It is the folder of the last file
    # installed unless the installer says otherwise: a plugin's.
    lnk = shortcut.read_bytes() if shortcut.is_file() else b""
    folder = INSTALL_DIR.encode("utf-16-le")
    check("Start-menu entry starts the program in its folder",
          struct.pack("<H", len(INSTALL_DIR)) + folder in lnk or
          struct.pack("<H", len(INSTALL_DIR) + 1) + folder + b"\0\0" in lnk)
    key = wine("reg", "query", UNINSTALL_KEY, "/v", "UninstallString")
    check("registered among the installed programs", key.returncode == 0 and
          "Uninstall.exe" in key.stdout, key.stdout.strip().splitlines()[-1:] or key.stderr)
    # What Apps & features shows of it, and what the Start-menu entry starts.
    entry = {name: reg_value(UNINSTALL_KEY, name)
             for name in ("DisplayName", "DisplayVersion", "Publisher", "DisplayIcon")}
    check(f"Apps & features shows {NAME} {version} by {PUBLISHER}",
          (entry["DisplayName"], entry["DisplayVersion"], entry["Publisher"]) ==
          (NAME, version, PUBLISHER), str(entry))
    icon = (entry["DisplayIcon"] or "").split(",")[0].strip('"')
    check("Apps & features shows the program's icon",
          icon.lower() == (INSTALL_DIR + "\\regulation.exe").lower() and
          carries_icon(unix_path(icon)), str(entry["DisplayIcon"]))
    target = shortcut_target(lnk)
    check("Start-menu entry starts the installed program",
          (target or "").lower() == (INSTALL_DIR + "\\regulation.exe").lower(), str(target))
    install_dir = unix_path(INSTALL_DIR)
    installed_files = sorted(p for p in install_dir.rglob("*") if p.is_file())
    if not program.is_file():
        return

    # 2. The Linux window, then the installed program's, photographed alike.
    env = dict(os.environ, LC_ALL="C", QT_QPA_PLATFORM="xcb")
    linux = subprocess.Popen([linux_program], env=env)
    window = find_window("Regulation", 30)
    time.sleep(1)
    linux_image = client_image(window, out / "linux.png")
    linux.terminate()
    linux.wait()

    started = time.monotonic()
    # Wine tells which DLLs the program loads (its loaddll channel), and
    # what reaches its UiaRaiseNotificationEvent.
    trace = out / "windows-trace.log"
    with open(trace, "w", encoding="utf-8") as stderr:
        windows = subprocess.Popen(["wine", INSTALL_DIR + "\\regulation.exe"], stderr=stderr,
                                   env=dict(os.environ, LC_ALL="C",
                                            WINEDEBUG=UIA_TRACE + ",+loaddll"))
    window = find_window("Regulation", 60)
    if not check("window titled Regulation opens", window is not None):
        windows.kill()
        return
    print(f"      opened {time.monotonic() - started:.1f} s after start", flush=True)
    time.sleep(1.5)
    loaded = trace.read_text(encoding="utf-8", errors="replace").lower()
    for plugin in PLUGINS:
        check(f"the program loads {plugin} from its folder",
              (INSTALL_DIR + "\\" + plugin).lower().replace("\\", "\\\\") in loaded)
    windows_image = client_image(window, out / "windows.png")
    compare_layouts(linux_image, windows_image)

    # 3. Typed into REAL and Travel; the bar, read from the screen, fills.
    type_into(window, windows_image, *FIELDS["REAL"], "20.0")
    type_into(window, windows_image, *FIELDS["Travel"], "1")
    deadline = time.monotonic() + 20
    filled = 0.0
    while time.monotonic() < deadline and filled < 0.95:
        time.sleep(0.5)
        image = client_image(window, out / "windows-open.png")
        filled = bar_filled(image)
    check("typed REAL 20.0 and Travel 1 fill the bar", filled >= 0.95, f"{filled:.2f} filled")
    forced_travels(window, windows_image, windows, out, listener, trace)
    windows.terminate()
    run("wineserver", "-k")
    windows.wait()

    # 4. The text, whole at every scale; the layout on Windows 11.
    text_at_scales(INSTALL_DIR + "\\regulation.exe", out)
    layout_on_windows_11(INSTALL_DIR + "\\regulation.exe", out)

    # 5. The uninstall, with a file of the user's left in the folder: the
    # uninstaller runs a copy of itself, whose end wineserver -w waits for.
    users = install_dir / "my notes.txt"
    users.write_text("the user's own\n", encoding="utf-8")
    removed = wine(str(uninstaller), "/S")
    run("wineserver", "-w")
    check("uninstaller ran silently", removed.returncode == 0, f"exit {removed.returncode}")
    left = [p for p in installed_files if p.exists()]
    check(f"every one of the {len(installed_files)} files installed removed",
          installed_files and not left, ", ".join(str(p) for p in left))
    check("the user's file left in the folder, alone",
          users.is_file() and users.read_text(encoding="utf-8") == "the user's own\n" and
          [p for p in install_dir.rglob("*")] == [users],
          ", ".join(str(p) for p in install_dir.rglob("*")) if install_dir.exists() else
          "the folder is gone")
    check("Start-menu entry removed", not shortcut.exists())
    check("unregistered", wine("reg", "query", UNINSTALL_KEY).returncode != 0)
    shutil.rmtree(install_dir, ignore_errors=True)

    # 6. The zip, with nothing installed.
    runs_from_zip(archive, version, out)


if __name__ == "__main__":
    try:
        main()
    finally:
        failed = results.count(False)
        print(f"{len(results) - failed} passed, {failed} failed")
    sys.exit(1 if results.count(False) or not results else 0)
