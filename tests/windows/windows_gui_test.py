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
   0 % and to 100 %, each in about Travel seconds, with the lamp of the
   direction lit red; the program runs on and shows nothing but its window.
   Meanwhile a UI Automation client of the tests' own
   (LISTENER, tests/windows/uia_listener.cpp) subscribes to the window's
   notifications, as a screen reader does, and what it got is printed. The
   valve's starts and stops must reach UI Automation as notifications of
   the kind Other, processed All (Qt's polite announcement), each once:
   as the client hears them where it can subscribe, else as Wine's trace
   of its UiaRaiseNotificationEvent shows them (Wine 10's is a stub, which
   traces its arguments and raises nothing).
4. At each display scale a Windows laptop may run at (100 % to 200 %, the
   registry's LogPixels), the window takes its design size scaled, and
   every caption of its layout is read back, as written, from its
   photograph (tests/support/caption_ocr.py, by OCR): a glyph drawn with columns
   missing reads as another letter.
   Passed off as Windows 11, it keeps every field's width in the layout.
5. The uninstaller removes all it installed.

Screenshots of both windows are left in OUT. Prints one line per check and
'N passed, N failed' at the end; exits 1 if any check failed.
"""

import os
import re
import struct
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))
import caption_ocr  # noqa: E402  (found in tests/support)

INSTALL_DIR = "C:\\Program Files\\Regulation"
UI_FILE = Path(__file__).resolve().parents[2] / "ui" / "URegul.ui"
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


def watch_travel(window, out, seconds):
    """Photographs the window as fast as it can for a while: (time, bar's
    fill, lamps lit) of each photograph."""
    seen = []
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        at = time.monotonic()
        image = client_image(window, out / "windows-travel.png")
        seen.append((at, bar_filled(image), lamps_lit(image)))
    return seen


def travel(seen, lamp, full):
    """A travel, as the photographs show it: the lamp of its direction lit
    alone, then the bar at its end (full or empty). The time from the first
    photograph with the lamp lit to the first with the bar at its end, or
    None if either never came."""
    lit = next((at for at, _, lamps in seen if lamps == {lamp}), None)
    if lit is None:
        return None
    at_end = next((at for at, filled, _ in seen
                   if at >= lit and (filled >= 0.97 if full else filled <= 0.03)), None)
    return None if at_end is None else at_end - lit


def forced_travels(window, image, program, out, listener, trace, seconds=60):
    """REAL typed to either side of the band, in turn, for a minute at Travel
    1: the valve is driven fully closed and fully open, each travel in about
    Travel seconds, with the lamp of its direction lit, as the photographs
    show them; its every start and stop is told to assistive tools, here as
    UI Automation notifications while the listener listens. Nothing may
    crash, and nothing may speak to the operator."""
    shown = visible_windows()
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
        closing = len(travels) % 2 == 0  # the bar starts full
        type_into(window, image, *FIELDS["REAL"], "40.0" if closing else "20.0")
        # The step comes with the controller's next period, up to a second
        # after the value is taken; a travel of Travel 1 s then follows.
        taken = travel(watch_travel(window, out, 4), "CLOSE" if closing else "OPEN",
                       full=not closing)
        travels.append(taken)
        if taken is not None:
            times.append(taken)
    check(f"{len(travels)} forced travels at Travel 1 in {seconds} s: the program runs on",
          program.poll() is None,
          "" if program.poll() is None else f"ended with exit {program.poll()}")
    missed = [i for i, taken in enumerate(travels) if taken is None]
    check("each travel drives the bar to its end with its own lamp lit", travels and not missed,
          f"travels {missed} of {len(travels)} did not" if missed else
          f"{len(travels) // 2 + len(travels) % 2} to 0 % under CLOSE, "
          f"{len(travels) // 2} to 100 % under OPEN")
    # A photograph takes about a tenth of a second under Wine: a travel of
    # one second is seen to take 0.6 s to 1.6 s.
    check("each full travel takes about Travel, 1 s", times and all(0.6 <= t <= 1.6 for t in times),
          f"{min(times):.2f} s to {max(times):.2f} s" if times else "none seen")
    new = visible_windows() - shown
    check("and shows no message", not new,
          ", ".join(run("xdotool", "getwindowname", w).strip() for w in new))
    heard = "".join(setup) + listening.communicate(timeout=seconds + 120)[0]
    movement_notified(heard, trace.read_text(errors="replace"))


def movement_notified(heard, trace):
    """What the listener heard, printed; the notifications of the valve's
    movement checked as the client heard them, or else as Wine's trace shows
    them raised."""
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
    drives = {"OPEN: valve driven fully open", "CLOSE: valve driven fully closed"}
    check(f"the valve's starts and stops reach UI Automation, {source}",
          bool(calls) and not wrong and not doubled and drives <= set(texts),
          f"not movement or not (Other, All): {wrong}" if wrong else
          f"twice in a row: {doubled}" if doubled else
          f"no {sorted(drives - set(texts))}" if drives - set(texts) else
          f"{len(calls)}" if calls else "none")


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


def main():
    setup, linux_program, out = Path(sys.argv[1]), sys.argv[2], Path(sys.argv[3])
    listener = sys.argv[4]
    out.mkdir(parents=True, exist_ok=True)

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

    # 5. The uninstall: the uninstaller runs a copy of itself, whose end
    # wineserver -w waits for.
    removed = wine(str(uninstaller), "/S")
    run("wineserver", "-w")
    install_dir = unix_path(INSTALL_DIR)
    check("uninstaller ran silently", removed.returncode == 0, f"exit {removed.returncode}")
    check("install folder removed", not install_dir.exists(),
          ", ".join(str(p) for p in install_dir.rglob("*")) if install_dir.exists() else "")
    check("Start-menu entry removed", not shortcut.exists())
    check("unregistered", wine("reg", "query", UNINSTALL_KEY).returncode != 0)


if __name__ == "__main__":
    try:
        main()
    finally:
        failed = results.count(False)
        print(f"{len(results) - failed} passed, {failed} failed")
    sys.exit(1 if results.count(False) or not results else 0)
