"""The real window under a compositor that draws no title bars (weston,
headless, as GNOME's leaves them to the client too), with each of Qt's
decoration plugins installed: Qt draws the title bar, and

- the window asks for a least and a largest size that are equal, with no
  xdg-decoration to hand the title bar to the compositor;
- the title bar Qt draws offers no maximise button: minimise and close, two
  buttons at its right end, where a resizable window gets three.

Qt's bradient plugin (Qt 6.4's only one, and 6.8's where the desktop is
not GNOME) draws all three buttons on every window, whatever its flags and
sizes: the test expects the three there, so that a Qt that starts hiding
the maximise button is noticed and the README brought up to date. Qt 6.8's
adwaita plugin (its pick on GNOME) draws the buttons that GNOME's button
layout names, read from the desktop portal, with the icon theme's icons;
headless there is neither, and it draws none: its buttons are not counted.

    python3 wayland_decoration_test.py PROGRAM PLUGIN_DIR

PLUGIN_DIR: Qt's wayland-decoration-client plugins. Runs itself under
tests/support/wayland_compositor.sh --weston; exits 77 where weston or
ImageMagick is missing.
"""

import collections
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
# The plugins that draw a maximise button on every window (README, "On a
# Wayland desktop"), and those whose buttons a headless session cannot show.
MAXIMISE_ALWAYS = {"bradient"}
NOT_COUNTED = {"adwaita"}
# The window's content in logical pixels (ui/URegul.ui).
LOGICAL = (295, 292)


def run(*command, **options):
    return subprocess.run(command, check=True, capture_output=True, **options).stdout


def screenshot(scratch):
    """weston's picture of its output, which weston-screenshooter writes into
    its working directory."""
    shot = scratch / "shot"
    shutil.rmtree(shot, ignore_errors=True)
    shot.mkdir()
    run("weston-screenshooter", cwd=shot)
    return next(shot.glob("*.png"))


def window_on_screen(picture):
    w, h, x, y = run("convert", str(picture), "-alpha", "off", "-trim",
                     "-format", "%w %h %X %Y", "info:", text=True).split()
    return int(w), int(h), int(x), int(y)


def buttons(picture, window):
    """The title bar's buttons at its right end, as runs of columns that
    differ from the bar's own colour, right of the centred title."""
    width, height, left, top = window
    bar = height - LOGICAL[1]
    raw = run("convert", str(picture), "-crop", f"{width}x{bar}+{left}+{top}", "+repage",
              "-depth", "8", "rgb:-")

    def pixel(i, j):
        return raw[3 * (j * width + i):3 * (j * width + i) + 3]
    colour = collections.Counter(
        pixel(i, j) for i in range(width) for j in range(bar)).most_common(1)[0][0]
    # A glyph's column: some pixel clearly unlike the bar, the frame's
    # rounded corners and edges (the outer rows and columns) aside.
    marked = [any(max(abs(a - b) for a, b in zip(pixel(i, j), colour)) > 40
                  for j in range(3, bar - 3)) for i in range(width)]
    runs, start, last = [], None, None
    for i in range(int(width * 0.65), width - 4):
        if marked[i]:
            start = i if start is None else start
            last = i
        elif start is not None and i - last >= 3:
            runs.append((start, last))
            start = None
    if start is not None:
        runs.append((start, last))
    return runs


def check(program, plugin, scratch):
    shown = plugin in MAXIMISE_ALWAYS
    failures = []
    log = scratch / f"protocol-{plugin}.log"
    environment = dict(os.environ, QT_QPA_PLATFORM="wayland", QT_WAYLAND_DECORATION=plugin,
                       LC_ALL="C", WAYLAND_DEBUG="client")
    with open(log, "w") as stderr:
        process = subprocess.Popen([program], env=environment, stderr=stderr,
                                   stdout=subprocess.DEVNULL)
    try:
        # weston names no windows to a client: the picture tells when it is
        # there.
        deadline = time.monotonic() + 15
        while True:
            time.sleep(1)
            picture = screenshot(scratch)
            window = window_on_screen(picture)
            if window[0] > LOGICAL[0] or time.monotonic() > deadline or process.poll() is not None:
                break
        time.sleep(0.5)
        picture = screenshot(scratch)
        window = window_on_screen(picture)
    finally:
        if process.poll() is None:
            process.terminate()
        process.wait(10)
    protocol = log.read_text(errors="replace")
    shutil.copy(picture, scratch / f"weston-{plugin}.png")

    sizes = {m.group(1): (int(m.group(2)), int(m.group(3))) for m in re.finditer(
        r"xdg_toplevel[@#]\d+\.set_(min|max)_size\((\d+), (\d+)\)", protocol)}
    # Qt asks for its content's size plus the frame it draws around it.
    if not sizes.get("min") or sizes.get("min") != sizes.get("max"):
        failures.append(f"the least and largest sizes asked differ: {sizes}")
    if "zxdg_toplevel_decoration_v1" in protocol:
        failures.append("Qt asked weston for a server-side title bar, which it has not")
    if window[1] <= LOGICAL[1] + 10:
        return failures + [f"no title bar drawn by Qt: the window is {window[0]} x {window[1]}"]
    if plugin in NOT_COUNTED:
        return failures
    found = buttons(picture, window)
    wanted = 3 if shown else 2
    if len(found) != wanted:
        failures.append(f"{len(found)} buttons at the title bar's right end (columns {found}), "
                        f"not {wanted}" + ("" if shown else ": a maximise button is offered"))
    return failures


def main():
    program, plugins = sys.argv[1], Path(sys.argv[2])
    for needed in ("weston", "weston-screenshooter", "convert"):
        if not shutil.which(needed):
            print(f"SKIP: missing {needed}: run scripts/install-deps test")
            return 77
    if os.environ.get("REGULATION_WAYLAND") != "weston":
        return subprocess.run(["bash", str(SUPPORT / "wayland_compositor.sh"), "--weston",
                               sys.executable, *sys.argv]).returncode
    names = sorted(p.stem.removeprefix("lib") for p in plugins.glob("*.so"))
    if not names:
        print(f"FAIL: no decoration plugin in {plugins}: is qt6-wayland installed?")
        return 1
    failed = False
    with tempfile.TemporaryDirectory() as name:
        scratch = Path(name)
        for plugin in names:
            failures = check(program, plugin, scratch)
            for failure in failures:
                print(f"FAIL with {plugin}: {failure}")
            if not failures:
                print(f"PASS with {plugin}: equal least and largest sizes, Qt's title bar, " + (
                    "the three buttons it draws on every window" if plugin in MAXIMISE_ALWAYS
                    else "its buttons not counted (GNOME's layout, from the portal)"
                    if plugin in NOT_COUNTED else "minimise and close, no maximise"))
            failed |= bool(failures)
        if os.environ.get("REGULATION_KEEP_PICTURES"):
            for picture in scratch.glob("weston-*.png"):
                shutil.copy(picture, os.environ["REGULATION_KEEP_PICTURES"])
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
