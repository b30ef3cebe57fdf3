"""The real window under a real Wayland compositor (sway, headless), through
Qt's Wayland plugin, at the scales a laptop's display may have:

- the compositor floats it at its one size: the window asks for a least and
  a largest size that are equal (a tiling compositor fills the output with
  any other window), and it takes its logical size times the scale on
  screen, within a pixel;
- its app_id is the desktop file's name, and its title the desktop file's
  Name, by which a desktop finds its name and icon;
- every caption of its layout is read back by OCR from the compositor's
  own picture of the screen (tests/support/caption_ocr.py);
- where the compositor offers fractional scales (wp_fractional_scale_v1),
  Qt is told the scale and draws at it itself: a buffer of the scaled size,
  shown through a viewport of the logical size, which the compositor does
  not enlarge; elsewhere Qt draws at whole scales only;
- started as a Wayland session starts it (XDG_SESSION_TYPE, no
  QT_QPA_PLATFORM), it is on the compositor, and typed into through it, REAL
  far below SET at the shortest travel forces the valve open: the bar
  reaches 100 % and the OPEN lamp lights;
- clicked, the lamp opens its chooser as the window's child, which the
  compositor places whole on the output (a client knows no window
  positions on Wayland to place it by).

    python3 wayland_window_test.py PROGRAM UI_FILE DESKTOP_FILE [--fractional]

--fractional: the Qt under test has the fractional-scale protocol (6.5 on),
so the compositor must offer it, and the scales between 1 and 2 are tried
too. Runs itself under tests/support/wayland_compositor.sh; exits 77 where
sway, grim, wtype, tesseract or ImageMagick is missing.
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
SUPPORT = HERE.parent / "support"
CAPTION_OCR = SUPPORT / "caption_ocr.py"
INPUT = SUPPORT / "wayland_input.sh"
# The window's size in logical pixels (ui/URegul.ui).
LOGICAL = (295, 292)
OUTPUT = "HEADLESS-1"


def run(*command, **options):
    return subprocess.run(command, check=True, capture_output=True, text=True, **options).stdout


def set_scale(scale):
    """The output's scale. sway refused it once, unexplained, with the
    machine at a load average of 18: it is asked again before the test
    gives up, with what sway said."""
    for attempt in range(5):
        done = subprocess.run(["swaymsg", f"output {OUTPUT} scale {scale}"], capture_output=True,
                              text=True)
        if done.returncode == 0:
            return
        time.sleep(1)
    raise RuntimeError(f"sway refused the scale {scale}: {done.stdout}{done.stderr}")


def app_id_and_title(desktop_file):
    name = re.search(r"^Name=(.*)$", desktop_file.read_text(), re.M).group(1)
    return desktop_file.name.removesuffix(".desktop"), name


class Window:
    """The program, started on the compositor, with its side of the Wayland
    protocol logged (WAYLAND_DEBUG)."""

    def __init__(self, program, scratch, scale, session=False):
        self.log = scratch / f"protocol-{scale}.log"
        environment = dict(os.environ, QT_QPA_PLATFORM="wayland", LC_ALL="C",
                           WAYLAND_DEBUG="client")
        if session:
            # As a Wayland session starts it: Qt picks its platform from
            # the session's type, and nothing in the program overrides that.
            del environment["QT_QPA_PLATFORM"]
            environment["XDG_SESSION_TYPE"] = "wayland"
        with open(self.log, "w") as log:
            self.process = subprocess.Popen([program], env=environment, stderr=log,
                                            stdout=subprocess.DEVNULL)

    def rectangle(self, app_id, seconds=15):
        """x, y, width, height in logical pixels, once the compositor maps it."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            found = subprocess.run(["bash", str(INPUT), "window", app_id], capture_output=True,
                                   text=True)
            if found.returncode == 0:
                return tuple(int(n) for n in found.stdout.split())
            if self.process.poll() is not None:
                break
            time.sleep(0.1)
        return None

    def protocol(self):
        return self.log.read_text(errors="replace")

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
        self.process.wait(10)


def tree_windows():
    """Every window's app_id and title in sway's tree."""
    found = []

    def walk(node):
        if node.get("type") in ("con", "floating_con") and node.get("pid"):
            found.append((node.get("app_id"), node.get("name"), node.get("type")))
        for child in node.get("nodes", []) + node.get("floating_nodes", []):
            walk(child)
    walk(json.loads(run("swaymsg", "-t", "get_tree")))
    return found


def on_screen(picture):
    """The size in physical pixels, and the offset, of what covers the
    background (the colour of the corners, which trimming cuts away: sway
    1.7 paints it grey, 1.10 black) in a picture of the whole output."""
    # grim's pictures may carry an alpha channel, nearly but not wholly
    # opaque in places, which would keep those from being trimmed.
    w, h, x, y = run("convert", str(picture), "-alpha", "off", "-trim", "-format", "%w %h %X %Y",
                     "info:").split()
    return int(w), int(h), int(x), int(y)


def red_pixels(picture, geometry):
    """How many pixels of pure red (a lit lamp) lie in a part of a picture."""
    return float(run("convert", str(picture), "-crop", geometry, "+repage", "-fuzz", "10%",
                     "-fill", "black", "+opaque", "red", "-fill", "white", "-opaque", "red",
                     "-format", "%[fx:mean*w*h]", "info:").splitlines()[-1])


def bar_width(ui_file):
    """The valve's bar's width in logical pixels, as the layout gives it."""
    import xml.etree.ElementTree as ET
    bar = ET.parse(ui_file).find(".//widget[@name='ProgressBar1']")
    return int(bar.find("property[@name='geometry']/rect/width").text)


def filled(picture, geometry):
    """The width of the bar's filled part in a part of a picture: the pixels
    of a clear blue (the style's highlight), whatever its shade."""
    # The last line: ImageMagick 7's fx writes a line of its own before.
    found = run("convert", str(picture), "-alpha", "off", "-crop", geometry, "+repage",
                "-fx", "b > r + 0.3 ? 1 : 0", "-format", "%[fx:maxima] %@",
                "info:").splitlines()[-1].split()
    if found[0] == "0":
        return 0
    return int(found[1].split("x")[0])


def check_scale(program, ui_file, app_id, title, scale, fractional, scratch):
    failures = []
    set_scale(scale)
    window = Window(program, scratch, scale)
    try:
        rectangle = window.rectangle(app_id)
        if rectangle is None:
            return [f"no window with app_id {app_id} within 15 s; windows: {tree_windows()}"]
        time.sleep(1)  # its first paint
        picture = scratch / f"output-{scale}.png"
        run("grim", "-o", OUTPUT, str(picture))
        protocol = window.protocol()
    finally:
        window.close()

    x, y, width, height = rectangle
    if (width, height) != LOGICAL:
        failures.append(f"sway gives it {width} x {height} logical pixels, not {LOGICAL}")
    sizes = {m.group(1): (int(m.group(2)), int(m.group(3))) for m in re.finditer(
        r"xdg_toplevel[@#]\d+\.set_(min|max)_size\((\d+), (\d+)\)", protocol)}
    if sizes.get("min") != LOGICAL or sizes.get("max") != LOGICAL:
        failures.append(f"the least and largest sizes asked are {sizes}, not both {LOGICAL}")
    titles = re.findall(r'xdg_toplevel[@#]\d+\.set_title\("([^"]*)"\)', protocol)
    if titles[-1:] != [title]:
        failures.append(f"the title is {titles}, not the desktop file's {title!r}")
    ids = re.findall(r'xdg_toplevel[@#]\d+\.set_app_id\("([^"]*)"\)', protocol)
    if ids != [app_id]:
        failures.append(f"the app_id is {ids}, not the desktop file's name {app_id!r}")

    expected = tuple(round(n * scale) for n in LOGICAL)
    *seen, left, top = on_screen(picture)
    if any(abs(a - b) > 1 for a, b in zip(seen, expected)):
        failures.append(f"on screen it is {seen[0]} x {seen[1]}, not {expected[0]} x {expected[1]}")
    window_picture = scratch / f"window-{scale}.png"
    run("convert", str(picture), "-crop", f"{seen[0]}x{seen[1]}+{left}+{top}", "+repage",
        str(window_picture))
    lost = subprocess.run([sys.executable, str(CAPTION_OCR), str(ui_file), str(window_picture)],
                          capture_output=True, text=True)
    if lost.returncode != 0:
        failures.append("captions not read back: " + lost.stdout.strip().replace("\n", "; "))

    buffers = [(int(w), int(h)) for w, h in re.findall(
        r"wl_shm_pool[@#]\d+\.create_buffer\(new id wl_buffer[@#]\d+, \d+, (\d+), (\d+),",
        protocol)]
    offered = "wp_fractional_scale_manager_v1" in protocol
    if fractional:
        if not offered:
            failures.append("the compositor offers no fractional scale")
        told = re.findall(r"wp_fractional_scale_v1[@#]\d+\.preferred_scale\((\d+)\)", protocol)
        if str(round(scale * 120)) not in told:
            failures.append(f"Qt was told the scales {told}/120, not {round(scale * 120)}/120")
        viewport = re.findall(r"wp_viewport[@#]\d+\.set_destination\((\d+), (\d+)\)", protocol)
        if (str(LOGICAL[0]), str(LOGICAL[1])) not in viewport:
            failures.append(f"Qt's viewports are {viewport}, none of {LOGICAL}")
    if scale == int(scale) and not fractional:
        scales = re.findall(r"wl_surface[@#]\d+\.set_buffer_scale\((\d+)\)", protocol)
        if int(scale) > 1 and str(int(scale)) not in scales:
            failures.append(f"Qt's buffer scales are {scales}, not {int(scale)}")
    # Drawn at the scale itself: a buffer of the size the screen shows.
    if (fractional or scale == int(scale)) and not any(
            abs(w - expected[0]) <= 1 and abs(h - expected[1]) <= 1 for w, h in buffers):
        failures.append(f"Qt's buffers are {sorted(set(buffers))}, none {expected}")
    return failures


def check_forced_travel(program, app_id, scratch, full):
    """REAL typed far below SET at the shortest travel: the bar goes to 100 %
    and the OPEN lamp lights."""
    set_scale(1)
    window = Window(program, scratch, "typed", session=True)
    failures = []
    try:
        rectangle = window.rectangle(app_id)
        if rectangle is None:
            return [f"no window with app_id {app_id} within 15 s"]
        x, y, width, height = rectangle
        time.sleep(1)
        key = ["bash", str(INPUT)]
        # Focus starts in REAL, the first in the tab order; Travel is the
        # fifth.
        for action in (["key", "Tab", "Tab", "Tab", "Tab"], ["chord", "ctrl", "a"], ["type", "1"],
                       ["key", "Return"], *[["chord", "shift", "Tab"]] * 4, ["chord", "ctrl", "a"],
                       ["type", "10"], ["key", "Return"]):
            run(*key, *action)
        picture = scratch / "typed.png"
        # The View group, the bar and the lamps: the lower third.
        view = f"{width}x{height // 3}+0+{height - height // 3}"
        # 500 steps of 2 ms at Travel = 1; far longer with both cores busy.
        deadline = time.monotonic() + 20
        while True:
            run("grim", "-g", f"{x},{y} {width}x{height}", str(picture))
            shown = filled(picture, view)
            if shown >= full - 2 or time.monotonic() > deadline:
                break
            time.sleep(0.5)
        if shown < full - 2:
            failures.append(f"the bar did not reach 100 %: {shown} of its {full} pixels filled")
        lower = f"{width // 2}x{height // 3}+0+{height - height // 3}"
        lit_open = red_pixels(picture, lower)
        lit_close = red_pixels(
            picture, f"{width // 2}x{height // 3}+{width // 2}+{height - height // 3}")
        if lit_open < 50 or lit_close > 0:
            failures.append(
                f"lamps: {lit_open:.0f} red pixels under OPEN, {lit_close:.0f} under CLOSE")
        if window.process.poll() is not None:
            failures.append("the program ended")
        elif lit_open >= 50:
            failures += check_chooser(window, picture, rectangle)
    finally:
        window.close()
    return failures


def check_chooser(window, picture, rectangle):
    """The lit OPEN lamp clicked: its chooser opens as the window's child
    (xdg_toplevel.set_parent), which the compositor places, whole on the
    output: Wayland tells a client no window positions to place it by."""
    x, y, width, height = rectangle
    # The lamp is where the picture is red, at scale 1 in logical pixels.
    w, h, left, top = (int(n) for n in run(
        "convert", str(picture), "-crop", f"{width // 2}x{height // 3}+0+{height - height // 3}",
        "+repage", "-fuzz", "10%", "-fill", "black", "+opaque", "red", "-trim",
        "-format", "%w %h %X %Y", "info:").split())
    run("bash", str(INPUT), "click", str(x + left + w // 2),
        str(y + height - height // 3 + top + h // 2))
    deadline = time.monotonic() + 10
    while not (chooser := [found for found in tree_windows() if found[1] == "OPEN lamp colour"]):
        if time.monotonic() > deadline:
            return [f"no chooser titled 'OPEN lamp colour' within 10 s: {tree_windows()}"]
        time.sleep(0.1)
    failures = []
    protocol = window.protocol()
    toplevels = re.findall(
        r"xdg_surface[@#]\d+\.get_toplevel\(new id xdg_toplevel[@#](\d+)\)", protocol)
    parents = re.findall(r"xdg_toplevel[@#](\d+)\.set_parent\(xdg_toplevel[@#](\d+)\)", protocol)
    if len(toplevels) < 2 or (toplevels[-1], toplevels[0]) not in parents:
        failures.append(f"the chooser is no child of the window: toplevels {toplevels}, "
                        f"parents {parents}")
    output = json.loads(run("swaymsg", "-t", "get_outputs"))[0]["rect"]
    placed = chooser_rectangle()
    if placed is None or not (placed[0] >= output["x"] and placed[1] >= output["y"] and
                              placed[0] + placed[2] <= output["x"] + output["width"] and
                              placed[1] + placed[3] <= output["y"] + output["height"]):
        failures.append(f"the chooser at {placed} is not whole on the output {output}")
    return failures


def chooser_rectangle():
    def walk(node):
        if node.get("name") == "OPEN lamp colour" and node.get("pid"):
            r = node["rect"]
            return r["x"], r["y"], r["width"], r["height"]
        for child in node.get("nodes", []) + node.get("floating_nodes", []):
            found = walk(child)
            if found:
                return found
        return None
    return walk(json.loads(run("swaymsg", "-t", "get_tree")))


def main():
    program, ui_file, desktop_file = sys.argv[1], Path(sys.argv[2]), Path(sys.argv[3])
    fractional = "--fractional" in sys.argv[4:]
    for needed in ("sway", "swaymsg", "grim", "wtype", "tesseract", "convert"):
        if not shutil.which(needed):
            print(f"SKIP: missing {needed}: run scripts/install-deps test")
            return 77
    if os.environ.get("REGULATION_WAYLAND") != "sway":
        return subprocess.run(["bash", str(SUPPORT / "wayland_compositor.sh"), sys.executable,
                               *sys.argv]).returncode
    app_id, title = app_id_and_title(desktop_file)
    scales = (1, 1.25, 1.5, 1.75, 2) if fractional else (1, 2)
    failed = False
    with tempfile.TemporaryDirectory() as name:
        scratch = Path(name)
        for scale in scales:
            failures = check_scale(program, ui_file, app_id, title, scale, fractional, scratch)
            for failure in failures:
                print(f"FAIL at {scale}: {failure}")
            if not failures:
                print(f"PASS at {scale}")
            failed |= bool(failures)
        failures = check_forced_travel(program, app_id, scratch, bar_width(ui_file))
        for failure in failures:
            print(f"FAIL typed: {failure}")
        if not failures:
            print("PASS typed: the bar at 100 %, the OPEN lamp lit; its chooser the window's child")
        failed |= bool(failures)
        if os.environ.get("REGULATION_KEEP_PICTURES"):
            for picture in scratch.glob("*.png"):
                shutil.copy(picture, os.environ["REGULATION_KEEP_PICTURES"])
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
