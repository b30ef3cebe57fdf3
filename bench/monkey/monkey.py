#!/usr/bin/python3
"""An operator's hands, at random, on the real window through the real display
server: clicks, drags, typing, pastes, the spin arrows, the wheel, Page Up and
Down, Tab, the type buttons, the lamps' colour choosers, minimising and
restoring. Every few seconds, and at the end, it checks what the window shows
against what the controller does with it, and watches the program's memory,
its answers' delay and its error output.

    monkey.py --seed N --events N [--program PATH] [--log FILE] [--locale L]
    monkey.py --replay LOG [--program PATH]

The run is written to its log one line a JSON object: a header, then every
event as it was done (positions relative to the window's top-left corner,
texts as typed) and every check with its figures. --replay does the events
of a log again, in order, with the checks at the same places, so that a run
that found something can be repeated and cut down.

The program runs on an X server of its own (tests' x_server.sh) with a D-Bus
session and an AT-SPI bus of its own: input goes in through xdotool (the
XTEST extension of that server alone), and what the window shows is read
back from the accessibility tree, as a screen reader reads it. No window
manager runs there: minimising is what a window manager does to iconify, the
window unmapped and mapped again (and the ICCCM request to iconify sent
besides, which with no window manager does nothing).

Under Wine (--platform wine, --program regulation.exe) the Windows program
runs in a fresh Wine prefix on an X server of its own at 3840 by 2160, at a
scale of 2, with the same xdotool input. Wine 10's UI Automation client
reaches the window's elements across processes, but only their names, types
and places: tests/windows/window_reader.exe gives those (a lamp's name tells
its state), the working set, the delay of a message sent to the window, the
text cursor's place, the program's windows, minimising and restoring. The
numbers are read from the screen by the shapes of their characters, learnt
at the start from values the monkey types (Glyphs).

Exit status: 0 when nothing was found, 1 when something was (each finding is
a line in the log and on stderr), 2 for a run that could not be made, 77
where a tool it needs is not installed.
"""
import argparse
import json
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import warnings

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SCREEN = "1280x1024"
WINE_SCREEN = "3840x2160"
PYTHON = "/usr/bin/python3"  # Debian's: pyatspi and Xlib are Debian packages
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
APP_ID = "org.example.regulation"  # the window's app_id on Wayland

# How often each kind of event comes, as an operator's hands do things: most
# often a field typed into, then the mouse anywhere, the arrows, the keys.
WEIGHTS = {
    "type": 30,
    "click": 12,
    "drag": 4,
    "arrow": 10,
    "wheel": 6,
    "key": 10,
    "paste": 4,
    "radio": 6,
    "lamp": 3,
    "chooser": 3,
    "minimise": 1,
}
# s without input before a check, so that the regulation period (1 s, then
# the time its handler took) has run on the values the window shows.
QUIET = 1.3
# A posted call that takes longer than this is counted as late (a figure).
LATE_MS = 100.0

# Lines of the program's error output that are expected, and why. Anything
# else the program writes there is a finding.
EXPECTED_OUTPUT = [
    # The accessibility bridge, while the bus is still being set up.
    (r"^qt\.accessibility\.atspi: Could not (connect|register)", "bus start-up"),
    # sway 1.10 (wlroots 0.18) makes each of wtype's keyboards, one a call,
    # the seat's keyboard before wtype has given it a keymap: the window is
    # sent "no keymap" (format 0), which Qt does not take and says so, and
    # wtype's keymap comes right after (seen with WAYLAND_DEBUG=client).
    (r"^qt\.qpa\.wayland: unknown keymap format: 0$", "wtype's keyboard before its keymap"),
    # Qt 6.8's own check that its platform plugin told it of a window's
    # device pixel ratio before the window was updated: at a fractional
    # scale (1.25, 1.5) under sway 1.10 it finds, now and then, that Qt's
    # Wayland plugin had not, takes the new ratio and says so (20 and 28
    # times in two 30-minute runs of seed 1318, at those scales only). The
    # program sets no window's ratio.
    (r"^The cached device pixel ratio value was stale on window (update|expose)\.",
     "Qt's Wayland plugin, late with a fractional scale"),
]
# Under Wine, besides.
EXPECTED_UNDER_WINE = [
    # Qt asks each monitor's device for its properties (EDID), which Wine's
    # display driver does not offer; the screen's size and scale come from
    # elsewhere.
    (r'^qt\.qpa\.screen: "Unable to open monitor interface to', "Wine's monitors"),
]


def program_locale(locale):
    """The locale the program runs in: C and POSIX as C.UTF-8, the same
    numbers and texts, which Qt 6.8 would switch to by itself, with a
    warning on stderr that would be taken for a finding."""
    return "C.UTF-8" if locale in ("C", "POSIX") else locale


def find_support(name):
    """A file of the tests' support (tests/support)."""
    path = os.path.join(ROOT, "tests", "support", name)
    if not os.path.exists(path):
        raise SystemExit(f"monkey: no tests/support/{name}")
    return path


def pump(seconds, until=None):
    """Delivers bus events for up to `seconds`, or until `until()` holds."""
    from gi.repository import GLib
    end = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while True:
        if until and until():
            return True
        if time.monotonic() >= end:
            return False
        if not context.iteration(False):
            time.sleep(0.002)


def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


class Log:
    def __init__(self, path):
        self.file = open(path, "w", encoding="utf-8")

    def write(self, record):
        self.file.write(json.dumps(record, ensure_ascii=False) + "\n")
        self.file.flush()


class Window:
    """The program's window as the AT-SPI bus shows it, and the X window."""

    SPINS = ("SET", "REAL", "Prop", "Integ", "Travel", "Step")
    RESULTS = ("Delta", "d_level", "ad_level", "OutLevel")

    def __init__(self, app):
        import pyatspi
        self.pyatspi = pyatspi
        self.app = app
        self.frame = app[0]
        self.spins, self.results, self.radios, self.lamps = {}, {}, {}, {}
        self.bar = self.label = None
        for node in walk(self.frame):
            role, name = node.getRole(), node.name
            if role == pyatspi.ROLE_SPIN_BUTTON and name in self.SPINS:
                self.spins[name] = node
            elif role == pyatspi.ROLE_TEXT and name in self.RESULTS:
                self.results[name] = node
            elif role == pyatspi.ROLE_RADIO_BUTTON:
                self.radios[name] = node
            elif role == pyatspi.ROLE_PUSH_BUTTON and name.split(",")[0] in ("OPEN", "CLOSE"):
                self.lamps[name.split(",")[0]] = node
            elif role == pyatspi.ROLE_PROGRESS_BAR:
                self.bar = node
        missing = (set(self.SPINS) - set(self.spins)) | (set(self.RESULTS) - set(self.results))
        if missing or len(self.lamps) != 2 or not self.bar or len(self.radios) != 2:
            raise SystemExit(f"monkey: the window lacks {sorted(missing)} or a lamp, "
                             "the bar or a type")
        for relation in self.bar.getRelationSet():
            if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
                self.label = relation.getTarget(0)
        if self.label is None:
            raise SystemExit("monkey: the bar has no percentage beside it")
        # Where the bus puts the window, from which its parts are measured,
        # and where the screen has it (on Wayland, the compositor's word).
        self.origin = self.extents(self.frame)[:2]
        self.on_screen = self.origin
        self.size = self.extents(self.frame)[2:]
        self.ranges = {}
        for name, spin in self.spins.items():
            value = spin.queryValue()
            self.ranges[name] = (value.minimumValue, value.maximumValue,
                                 value.minimumIncrement)

    def extents(self, node):
        box = node.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        return box.x, box.y, box.width, box.height

    def relative(self, node):
        """A node's box, relative to the window's top-left corner, in the
        window's own (logical) pixels. Qt tells the bus the output's pixels:
        on Wayland at a scale of 2 every box is twice its logical size, and
        the window is the one size it started at, at a scale of 1."""
        frame_x, frame_y, frame_width, _ = self.extents(self.frame)
        ratio = frame_width / self.size[0]
        x, y, w, h = self.extents(node)
        return (round((x - frame_x) / ratio), round((y - frame_y) / ratio), round(w / ratio),
                round(h / ratio))

    def choosers(self, elements=True):
        """The lamps' colour choosers that are open, by title."""
        found = {}
        for index in range(self.app.childCount):
            top = self.app[index]
            if top is None or top == self.frame:
                continue
            if top.getState().contains(self.pyatspi.STATE_SHOWING) or \
                    top.getState().contains(self.pyatspi.STATE_VISIBLE):
                found[top.name] = top
        return found

    def text(self, node):
        return node.queryText().getText(0, -1)

    def buttons(self, dialog):
        return {node.name: node for node in walk(dialog)
                if node.getRole() == self.pyatspi.ROLE_PUSH_BUTTON}


# UI Automation's control types, as the reader under Wine gives them.
BUTTON, EDIT, PROGRESS_BAR, RADIO, SPINNER, TEXT = 50000, 50004, 50012, 50013, 50016, 50020


class Reader:
    """tests/windows/window_reader.exe, the monkey's UI Automation client
    under Wine: one command a line, one line of JSON an answer."""

    def __init__(self, path, errors):
        self.process = subprocess.Popen(["wine", path], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=errors, text=True,
                                        bufsize=1)
        first = self.process.stdout.readline().strip()
        if first != "ready":
            raise SystemExit(f"monkey: the window reader says {first!r}")

    def ask(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        answer = self.process.stdout.readline()
        if not answer:
            raise SystemExit(f"monkey: the window reader ended at {command!r}")
        return json.loads(answer)

    def end(self):
        self.process.stdin.close()
        try:
            self.process.wait(30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


class Node:
    """An element of the window under Wine as the reader last saw it: its
    name, control type, place on the screen, and index in the main window's
    tree (for its name again)."""

    def __init__(self, record, index=None):
        self.name = record.get("name") or ""
        self.type = record.get("type")
        self.rect = tuple(record.get("rect") or record.get("client"))
        self.index = index
        self.elements = [Node(e) for e in record.get("elements", [])]


class Picture:
    """An RGB photograph, as ImageMagick writes a binary PPM."""

    def __init__(self, data):
        # The header's four words, then one white-space byte, then the
        # pixels, whose first byte may itself be white space.
        match = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
        if not match:
            raise SystemExit("monkey: the photograph is no 8-bit PPM")
        self.width, self.height = int(match.group(1)), int(match.group(2))
        self.pixels = data[match.end():]

    def rgb(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            return (0, 0, 0)
        i = 3 * (y * self.width + x)
        return self.pixels[i], self.pixels[i + 1], self.pixels[i + 2]


def white(rgb):
    return min(rgb) >= 248


def bluish(rgb):
    """The bar's chunk under Wine: its highlight colour."""
    r, g, b = rgb
    return b > r + 40 and max(rgb) - min(rgb) >= 60


class Glyphs:
    """Reads the numbers of the window under Wine from its photograph by
    the shapes of their characters, as Wine draws them, learnt from texts
    the window is known to show (Monkey.learn). tesseract read 50.2 as 30.2
    and as 90.2 there, at every enlargement and threshold tried: a digit
    misread makes a finding of nothing, and one misread the same way each
    time cannot be told from one the window shows."""

    GRID = (5, 7)  # cells across and down a digit's box
    # The grey below which a pixel is ink. Below 100 a point may vanish; at
    # 140 two digits side by side may join ("09" in 4092), which match()
    # cuts apart.
    DARK = 140
    NEAR = 6  # the distance within which a shape is read as a character

    def __init__(self):
        self.shapes = []  # (character, width, height, cells)

    def split(self, image, box):
        """The characters in a box, left to right: the pieces of ink that
        touch (a point beside the foot of a 7 is apart from it, though no
        column is empty between them), those that lie one above another
        taken together (the rings and stroke of a %), each cut to its ink
        as (left, top, width, height, ink)."""
        x, y, width, height = box
        ink = [[sum(image.rgb(x + i, y + j)) < 3 * self.DARK for i in range(width)]
               for j in range(height)]
        seen, pieces = set(), []
        for j in range(height):
            for i in range(width):
                if not ink[j][i] or (i, j) in seen:
                    continue
                stack, piece = [(i, j)], []
                seen.add((i, j))
                while stack:
                    ci, cj = stack.pop()
                    piece.append((ci, cj))
                    for ni in (ci - 1, ci, ci + 1):
                        for nj in (cj - 1, cj, cj + 1):
                            if 0 <= ni < width and 0 <= nj < height and ink[nj][ni] and \
                                    (ni, nj) not in seen:
                                seen.add((ni, nj))
                                stack.append((ni, nj))
                pieces.append(piece)
        groups = []  # [left, right, points]
        for piece in sorted(pieces, key=lambda p: min(i for i, _ in p)):
            left, right = min(i for i, _ in piece), max(i for i, _ in piece)
            if groups and left <= groups[-1][1]:
                groups[-1][1] = max(groups[-1][1], right)
                groups[-1][2] += piece
            else:
                groups.append([left, right, piece])
        found = []
        for left, right, points in groups:
            top, bottom = min(j for _, j in points), max(j for _, j in points)
            cut = [[False] * (right - left + 1) for _ in range(bottom - top + 1)]
            for i, j in points:
                cut[j - top][i - left] = True
            found.append((left, top, right - left + 1, bottom - top + 1, cut))
        return found

    def cells(self, width, height, ink):
        across, down = self.GRID
        out = []
        for row in range(down):
            for column in range(across):
                top, bottom = row * height // down, max((row + 1) * height // down, row * height // down + 1)
                left, right = column * width // across, max((column + 1) * width // across, column * width // across + 1)
                area = [ink[j][i] for j in range(top, min(bottom, height))
                        for i in range(left, min(right, width))]
                out.append(sum(area) / len(area) if area else 0)
        return out

    def characters(self, image, box):
        """split()'s characters without the text cursor: a line one or two
        pixels wide that reaches above and below the digits, alone or
        touching the digit beside it."""
        found = self.split(image, box)
        if not found:
            return found
        # The digits' height, as learnt (while learning no field has the
        # cursor).
        line = max((h for c, _, h, _ in self.shapes if c.isdigit()), default=0)
        if not line:
            return found
        out = []
        for left, top, width, height, ink in found:
            if width <= 2 and height >= line * 0.6:
                continue
            if height > line + 2:
                # Only the cursor reaches its top and bottom rows: its
                # columns go, and the rest is cut to its ink again.
                keep = [i for i in range(width) if not (ink[0][i] or ink[-1][i])]
                cursor = [i for i in range(width) if i not in keep]
                if len(cursor) <= 3 and keep:
                    ink = [[row[i] for i in keep] for row in ink]
                    rows = [j for j, row in enumerate(ink) if any(row)]
                    ink = ink[rows[0]:rows[-1] + 1]
                    top, height, width = top + rows[0], len(ink), len(keep)
            out.append((left, top, width, height, ink))
        return out

    def learn(self, image, box, text):
        """Takes the characters of a box known to show `text` (spaces
        aside); False when the box shows another number of them."""
        found = self.characters(image, box)
        characters = text.replace(" ", "")
        if len(found) != len(characters):
            return False
        for character, (_, _, width, height, ink) in zip(characters, found):
            self.shapes.append((character, width, height, self.cells(width, height, ink)))
        return True

    def known(self):
        return {character for character, _, _, _ in self.shapes}

    def nearest(self, ink):
        """The learnt digit or sign nearest in shape to a character's ink
        (rows of booleans, cut to it), and how far it is: the shares of ink
        in a grid over it, and its proportions, which a long number drawn
        condensed and smaller keeps nearer than its size."""
        height, width = len(ink), len(ink[0])
        cells = self.cells(width, height, ink)
        best, distance = "?", float("inf")
        for character, known_width, known_height, shape in self.shapes:
            if character in "-.":
                continue
            d = sum(abs(a - b) for a, b in zip(cells, shape)) + \
                5 * abs(known_width / known_height - width / height)
            if d < distance:
                best, distance = character, d
        return best, distance

    def match(self, ink):
        """nearest(), or, for ink wider than any character and far from
        all, the characters that touch in it: the cuts into pieces of a
        character's width that match best all told (dynamic programming
        over the columns)."""
        best, distance = self.nearest(ink)
        width, height = len(ink[0]), len(ink)
        narrowest = max(3, height // 4)
        widest = max((w for c, w, _, _ in self.shapes if c.isdigit()), default=width) + 2
        if distance < self.NEAR or width <= widest:
            return best, distance
        # cost[i]: the best reading of the first i columns, as (total, text).
        # A piece a third of the height or less is a point or a minus, one
        # or two columns as tall as the text a text cursor beside a digit.
        cost = [(0.0, "")] + [(float("inf"), "")] * width
        for end in range(1, width + 1):
            for start in range(max(0, end - widest), end):
                if cost[start][0] == float("inf"):
                    continue
                inked = [j for j, row in enumerate(ink) if any(row[start:end])]
                if not inked:
                    continue
                tall = inked[-1] - inked[0] + 1
                if tall <= height * 0.35:
                    character, d = ("." if inked[0] > height / 2 else "-"), 1.0
                elif end - start <= 2 and tall >= height * 0.9:
                    character, d = "", 1.0
                elif end - start < narrowest:
                    continue
                else:
                    character, d = self.nearest([row[start:end] for row in ink[inked[0]:inked[-1] + 1]])
                if cost[start][0] + d < cost[end][0]:
                    cost[end] = (cost[start][0] + d, cost[start][1] + character)
        total, text = cost[width]
        if text and total / len(text) < distance and "?" not in text:
            return text, total / len(text)
        return best, distance

    def read(self, image, box):
        """The text in a box, by the nearest learnt shape of each character,
        or None where one is near none. A caret, a line one or two pixels
        wide, is no character."""
        found = self.characters(image, box)
        if not found:
            return ""
        line = max(g[3] for g in found)
        text = ""
        for _, top, width, height, ink in found:
            if height <= line * 0.3:
                # A point sits on the line, a minus across the middle.
                text += "-" if top + height < box[3] * 0.7 and width > height * 1.5 else "."
                continue
            best, distance = self.match(ink)
            if distance >= self.NEAR:
                # No shape learnt is near: a number too long for its field,
                # drawn condensed and smaller, whose strokes a pixel wide
                # break apart, or no number at all. Not read (None).
                return None
            text += best
        return text


def layout_ranges():
    """Each input's minimum, maximum and step, from the window's layout
    (ui/URegul.ui), by its caption: under Wine no range reaches UI
    Automation's client."""
    import xml.etree.ElementTree as ET
    captions = {"SValue": "SET", "CValue": "REAL", "Prop": "Prop", "Integ": "Integ",
                "Hod": "Travel", "Korak": "Step"}
    ranges = {}
    for widget in ET.parse(os.path.join(ROOT, "ui", "URegul.ui")).iter("widget"):
        if widget.get("name") in captions:
            values = {prop.get("name"): float(prop[0].text) for prop in widget.findall("property")
                      if prop.get("name") in ("minimum", "maximum", "singleStep")}
            ranges[captions[widget.get("name")]] = (values["minimum"], values["maximum"],
                                                   values["singleStep"])
    return ranges


class WineWindow:
    """The Windows program's window under Wine, as the reader shows it:
    Wine 10's UI Automation client gives each element's name, type and
    place, but no value (its patterns and GetCurrentPropertyValue say
    E_NOTIMPL), so the numbers are read from the screen (Monkey.read_screen)
    where the elements' places say they lie."""

    SPINS, RESULTS = Window.SPINS, Window.RESULTS

    def __init__(self, reader):
        self.reader = reader
        shown = [w for w in reader.ask("tree")["windows"] if w["main"]]
        if not shown:
            raise SystemExit("monkey: the window is not shown")
        main = shown[0]
        nodes = [Node(e, i) for i, e in enumerate(main["elements"])]
        self.spins = {n.name: n for n in nodes if n.type == SPINNER and n.name in self.SPINS}
        self.results = {n.name: n for n in nodes if n.type == EDIT and n.name in self.RESULTS}
        self.radios = {n.name: n for n in nodes if n.type == RADIO}
        self.lamps = {n.name.split(",")[0]: n for n in nodes
                      if n.type == BUTTON and n.name.split(",")[0] in ("OPEN", "CLOSE")}
        bars = [n for n in nodes if n.type == PROGRESS_BAR]
        missing = (set(self.SPINS) - set(self.spins)) | (set(self.RESULTS) - set(self.results))
        if missing or len(self.lamps) != 2 or len(bars) != 1 or len(self.radios) != 2:
            raise SystemExit(f"monkey: the window lacks {sorted(missing)} or a lamp, the bar "
                             "or a type")
        self.bar = bars[0]
        # The percentage: the text named after the bar, as on Linux.
        labels = [n for n in nodes if n.type == TEXT and n.name == self.bar.name]
        if not labels:
            raise SystemExit("monkey: the bar has no percentage beside it")
        self.label = labels[0]
        self.frame = Node({"name": "Regulation", "rect": main["client"]})
        self.origin = self.on_screen = tuple(main["client"][:2])
        self.size = tuple(main["client"][2:])
        self.ranges = layout_ranges()
        self.layouts = {}  # the choosers' elements, by title (choosers())

    def relative(self, node):
        """A node's box relative to the window's client area as the tree was
        read; Monkey.absolute puts it where the window is now."""
        x, y, w, h = node.rect
        return x - self.origin[0], y - self.origin[1], w, h

    def choosers(self, elements=False):
        """The program's windows but the main one, by title; with their
        elements when asked. Those are read from UI Automation once a title
        and kept relative to the window: each read of a tree makes the
        program's working set grow under Wine (some 45 KiB a read of the
        main window's tree, measured), which would pass for the program's
        own growth."""
        answer = self.reader.ask("windows")
        found = {w["title"]: Node(w) for w in answer["windows"] if w["ours"] and not w["main"]}
        if not elements:
            return found
        if any(title not in self.layouts for title in found):
            for top in self.reader.ask("tree")["windows"]:
                if top["ours"] and not top["main"] and top["title"] not in self.layouts:
                    cx, cy = top["client"][:2]
                    self.layouts[top["title"]] = [
                        {"name": e["name"], "type": e["type"],
                         "rect": [e["rect"][0] - cx, e["rect"][1] - cy] + e["rect"][2:]}
                        for e in top["elements"]]
        for title, node in found.items():
            cx, cy = node.rect[:2]
            node.elements = [Node(dict(e, rect=[cx + e["rect"][0], cy + e["rect"][1]] +
                                       e["rect"][2:])) for e in self.layouts.get(title, [])]
        return found

    def buttons(self, dialog):
        return {n.name: n for n in dialog.elements if n.type == BUTTON}

    def lamp_names(self):
        names = self.reader.ask("names {} {}".format(self.lamps["OPEN"].index,
                                                     self.lamps["CLOSE"].index))["names"]
        return {"OPEN": names[0], "CLOSE": names[1]}


class Monkey:
    def __init__(self, args, log):
        self.args = args
        self.log = log
        self.findings = []
        self.event_count = 0
        self.rtt = []  # ms of each posted call
        self.rss = []  # (s, KiB)
        self.scale = 1  # the output's, on Wayland
        self.heap = []  # (s, KiB): the resident size's anonymous part
        self.started = time.monotonic()
        self.output_seen = 0
        self.last_check = time.monotonic()
        self.wine = args.platform == "wine"
        self.glyphs = Glyphs()
        self.condensed = 0  # texts under Wine with a character not read
        self.covered = 0  # checks that found the percentage under a chooser
        self.last_field = None  # the field of the last event that went to one

    # --- the program -----------------------------------------------------

    def start(self):
        if self.wine:
            return self.start_under_wine()
        runtime = tempfile.mkdtemp()
        self.runtime = runtime
        self.launcher = subprocess.Popen([LAUNCHER, "--launch-immediately"])
        wayland = self.args.platform == "wayland"
        sanitizer = "detect_leaks=1:detect_stack_use_after_return=1"
        if wayland:
            # libwayland-client, Qt's Wayland plugin and Mesa keep no frame
            # pointers: the fast unwinder stops in libwayland-client, short
            # of the Qt functions that tests/support/lsan.supp names.
            sanitizer += ":fast_unwind_on_malloc=0"
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   QT_QPA_PLATFORM="wayland" if wayland else "xcb",
                   LC_ALL=program_locale(self.args.locale), XDG_RUNTIME_DIR=runtime,
                   ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", sanitizer),
                   LSAN_OPTIONS="print_suppressions=0:suppressions=" + find_support("lsan.supp"),
                   UBSAN_OPTIONS="print_stacktrace=1")
        self.errors_path = self.args.log + ".stderr"
        self.errors = open(self.errors_path, "w")
        import pyatspi
        self.app = None

        def found():
            for app in pyatspi.Registry.getDesktop(0):
                if app is not None and app.name == "regulation" and app.childCount:
                    self.app = app
                    return True
            return False

        if wayland:
            # One pointer for the whole run, there before the program: a new
            # one for each click cost a Python start and the clients' wait
            # for the seat's new pointer, a second or more under load.
            self.pointer = subprocess.Popen(
                ["bash", find_support("wayland_input.sh"), "pointer"], stdin=subprocess.PIPE,
                stdout=subprocess.PIPE, text=True)
            self.point_at("move", 0, 0)
        self.process = subprocess.Popen([self.args.program], env=env, stdout=self.errors,
                                        stderr=subprocess.STDOUT)
        if not pump(30, lambda: found() or self.process.poll() is not None) or not found():
            self.fail("start", f"the program did not appear on the bus "
                      f"(exit {self.process.poll()})")
            return False
        pump(0.5)
        self.window = Window(self.app)
        if wayland:
            return self.place_on_output()
        self.xid = subprocess.run(["xdotool", "search", "--pid", str(self.process.pid),
                                   "--name", "^Regulation$"], capture_output=True,
                                  text=True).stdout.split()
        if not self.xid:
            self.fail("start", "no X window named Regulation")
            return False
        # Qt may have more than one window of that name (none shown but the
        # one): the shown one is the one xdotool's --onlyvisible finds.
        visible = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid",
                                  str(self.process.pid), "--name", "^Regulation$"],
                                 capture_output=True, text=True).stdout.split()
        self.log.write({"x_windows": self.xid, "shown": visible})
        self.xid = visible[0] if visible else self.xid[0]
        return True

    def start_under_wine(self):
        """regulation.exe under Wine, in the session's prefix and X server
        (tests/windows/wine_session.sh), and the reader beside it. Qt's
        warnings go to the error output as on Linux: a Windows program has
        none unless Qt is told to write there."""
        env = dict(os.environ, LC_ALL=program_locale(self.args.locale),
                   WINEQT_FORCE_STDERR_LOGGING="1",
                   WINEQT_SCALE_FACTOR=str(self.args.wine_scale))
        self.errors_path = self.args.log + ".stderr"
        self.errors = open(self.errors_path, "w")
        self.process = subprocess.Popen(["wine", self.args.program], env=env,
                                        stdout=self.errors, stderr=subprocess.STDOUT)
        self.reader = Reader(self.args.reader, open(self.args.log + ".reader", "w"))
        # Until Qt has laid the window out and its tree is whole.
        for _ in range(40):
            try:
                self.window = WineWindow(self.reader)
                break
            except SystemExit as missing:
                if self.process.poll() is not None:
                    break
                why = str(missing)
                time.sleep(0.5)
        else:
            self.fail("start", why)
            return False
        if self.process.poll() is not None:
            self.fail("start", f"the program ended with status {self.process.returncode}")
            return False
        self.log.write({"client": list(self.window.frame.rect)})
        return True

    def place_on_output(self):
        """Where the compositor put the window, in the output's logical
        pixels: the client itself knows no place of its own there. By its
        title too: the lamps' choosers have the program's app_id."""
        def nodes(node):
            yield node
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                yield from nodes(child)
        for _ in range(50):
            tree = subprocess.run(["swaymsg", "-t", "get_tree"], capture_output=True, text=True)
            if tree.returncode == 0:
                for node in nodes(json.loads(tree.stdout)):
                    if node.get("app_id") == APP_ID and node.get("name") == "Regulation" and \
                            node.get("visible", True):
                        self.window.on_screen = (node["rect"]["x"], node["rect"]["y"])
                        return True
            time.sleep(0.2)
        self.fail("start", f"no window {APP_ID} in the compositor's tree")
        return False

    def stop(self):
        """Closes the window as a window manager does (WM_DELETE_WINDOW), so
        that the program ends by itself and the leak checker runs."""
        if self.wine:
            return self.stop_under_wine()
        if self.process.poll() is None and self.args.platform == "wayland":
            # The compositor's own close, as its key binding or a title
            # bar's button asks for it (xdg_toplevel.close).
            subprocess.run(["swaymsg", f"[app_id={APP_ID}]", "kill"], capture_output=True)
            try:
                self.process.wait(180)
            except subprocess.TimeoutExpired:
                self.fail("end", "the program did not end when its window was closed")
                self.process.kill()
                self.process.wait()
        if self.process.poll() is None:
            try:
                self.send_close()
                closed = time.monotonic()
                try:
                    self.process.wait(20)
                except subprocess.TimeoutExpired:
                    # Where it is stuck, for the finding: whether the window
                    # is still mapped (the close not taken) or gone (taken,
                    # and something else keeps the program), what the program
                    # still shows, and whether a second close is taken.
                    self.log.write({"stuck_after_close": self.still_shown()})
                    if shutil.which("gdb"):
                        self.where_stuck()
                    # An X event that is no input, a property changed on the
                    # window: if the close was only put aside by the program
                    # (Qt sets user input aside while a local event loop
                    # excludes it), the next event lets it through.
                    subprocess.run(["xprop", "-id", str(self.xid), "-f", "_MONKEY_NUDGE", "32c",
                                    "-set", "_MONKEY_NUDGE", "1"], capture_output=True)
                    try:
                        self.process.wait(20)
                    except subprocess.TimeoutExpired:
                        pass
                    self.log.write({"ended_after_nudge": self.process.poll() is not None})
                    if self.process.poll() is None:
                        self.send_close()
                        try:
                            self.process.wait(20)
                        finally:
                            self.log.write({"second_close_taken":
                                            self.process.poll() is not None})
                    self.process.wait(120)
                    # Ended at last, but the first close was lost or set aside.
                    self.fail("end", "the program did not end on its window's first close")
                self.log.write({"ended_after_close_s": round(time.monotonic() - closed, 2)})
            except subprocess.TimeoutExpired:
                self.fail("end", "the program did not end when its window was closed")
                self.process.kill()
                self.process.wait()
        status = self.process.returncode
        self.scan_output()
        if status != 0:
            self.fail("end", f"the program ended with status {status}")
        if getattr(self, "pointer", None):
            self.pointer.stdin.close()
            self.pointer.wait()
        self.launcher.terminate()
        self.launcher.wait()
        shutil.rmtree(self.runtime, ignore_errors=True)

    def send_close(self):
        """WM_DELETE_WINDOW to the shown window, as a window manager sends it."""
        from Xlib import X, display, protocol
        screen = display.Display()
        window = screen.create_resource_object("window", int(self.xid))
        protocols = screen.intern_atom("WM_PROTOCOLS")
        delete = screen.intern_atom("WM_DELETE_WINDOW")
        message = protocol.event.ClientMessage(
            window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(message)
        # A round trip: the server has dealt with the request before the
        # connection goes.
        screen.sync()
        screen.close()

    def where_stuck(self):
        """gdb's look at a program that does not end: every thread's stack,
        and what of Qt's could refuse a close (a modal window, a popup) or
        keep the program after it (the windows that still count as open)."""
        asks = ["thread apply all bt 20"]
        for name, symbol in (("modal window", "_ZN15QGuiApplication11modalWindowEv"),
                             ("active modal widget", "_ZN12QApplication17activeModalWidgetEv"),
                             ("active popup", "_ZN12QApplication17activePopupWidgetEv"),
                             ("focus window", "_ZN15QGuiApplication11focusWindowEv"),
                             ("active window", "_ZN12QApplication12activeWindowEv")):
            asks += [f"echo {name}: ", f"print ((void *(*)()) {symbol})()"]
        asks += ["echo quit on last window closed: ",
                 "print (int) ((char (*)()) _ZN15QGuiApplication22quitOnLastWindowClosedEv)()"]
        command = ["gdb", "-p", str(self.process.pid), "-batch"]
        for ask in asks:
            command += ["-ex", ask]
        with open(self.args.log + ".stuck.txt", "w") as stuck:
            subprocess.run(command, stdout=stuck, stderr=subprocess.STDOUT, check=False)

    def still_shown(self):
        """The closed window's map state, and the program's top levels as the
        bus has them: role, title, and whether shown or modal."""
        mapped = subprocess.run(["xwininfo", "-id", str(self.xid)], capture_output=True,
                                text=True).stdout
        state = re.search(r"Map State: (\w+)", mapped)
        tops = []
        try:
            for index in range(self.app.childCount):
                top = self.app[index]
                if top is not None:
                    states = top.getState()
                    tops.append({"role": top.getRoleName(), "name": top.name,
                                 "showing": states.contains(self.window.pyatspi.STATE_SHOWING),
                                 "modal": states.contains(self.window.pyatspi.STATE_MODAL)})
        except Exception as error:  # the bus may not answer a stuck program
            tops.append({"error": str(error)[:120]})
        return {"map_state": state.group(1) if state else mapped[:80], "top_levels": tops}

    def stop_under_wine(self):
        """Closes the window as its title bar's close does (WM_CLOSE), and
        waits for the program to end by itself."""
        if self.process.poll() is None:
            self.reader.ask("close")
            closed = time.monotonic()
            try:
                self.process.wait(60)
                self.log.write({"ended_after_close_s": round(time.monotonic() - closed, 2)})
            except subprocess.TimeoutExpired:
                self.fail("end", "the program did not end when its window was closed")
                self.process.kill()
                self.process.wait()
        self.reader.end()
        self.scan_output()
        if self.process.returncode != 0:
            self.fail("end", f"the program ended with status {self.process.returncode}")

    def fail(self, where, what):
        finding = {"finding": what, "where": where, "after_event": self.event_count,
                   "t": round(time.monotonic() - self.started, 3)}
        self.findings.append(finding)
        self.log.write(finding)
        print(f"monkey: FOUND after event {self.event_count}: {what}", file=sys.stderr)

    def alive(self):
        if self.process.poll() is not None:
            self.fail("run", f"the program ended with status {self.process.returncode}")
            return False
        return True

    def scan_output(self):
        """The program's error output since the last look: a sanitizer's
        report or a Qt warning not listed is a finding."""
        self.errors.flush()
        with open(self.errors_path, errors="replace") as output:
            output.seek(self.output_seen)
            new = output.read()
            self.output_seen = output.tell()
        for line in new.splitlines():
            if not line.strip():
                continue
            expected = EXPECTED_OUTPUT + (EXPECTED_UNDER_WINE if self.wine else [])
            if any(re.search(pattern, line) for pattern, _ in expected):
                continue
            if "ERROR: AddressSanitizer" in line or "ERROR: LeakSanitizer" in line or \
                    "runtime error:" in line:
                self.fail("output", "sanitizer: " + line.strip())
            else:
                self.fail("output", "unexpected output: " + line.strip()[:300])

    # --- input -------------------------------------------------------------

    def xdotool(self, *words):
        subprocess.run(["xdotool", *map(str, words)], check=False)

    def absolute(self, x, y):
        return self.window.on_screen[0] + x, self.window.on_screen[1] + y

    def wayland(self, *words):
        subprocess.run(["bash", find_support("wayland_input.sh"), *map(str, words)],
                       check=False, capture_output=True)

    def point_at(self, *words):
        """One command to the run's virtual pointer, done when it answers."""
        self.pointer.stdin.write(" ".join(map(str, words)) + "\n")
        self.pointer.stdin.flush()
        answer = self.pointer.stdout.readline().strip()
        if answer != "done":
            raise SystemExit(f"monkey: the pointer, asked {' '.join(map(str, words))!r}, "
                             f"answered {answer or 'nothing (it ended)'!r}")

    def do_on_wayland(self, event):
        """One event through the compositor: the run's virtual pointer, a
        virtual keyboard, and the clipboard set by wl-copy."""
        kind = event["do"]
        if kind == "click":
            self.point_at("click", *self.absolute(event["x"], event["y"]),
                          event.get("repeat", 1))
        elif kind == "press":
            self.point_at("press", *self.absolute(event["x"], event["y"]), event["hold"])
        elif kind == "drag":
            self.point_at("drag", *self.absolute(event["x"], event["y"]),
                          *self.absolute(event["to_x"], event["to_y"]))
        elif kind == "wheel":
            self.point_at("wheel", *self.absolute(event["x"], event["y"]),
                          "up" if event["up"] else "down", event["repeat"])
        elif kind == "key":
            for key in event["keys"]:
                if "+" in key:
                    modifier, name = key.split("+", 1)
                    self.wayland("chord", modifier, name)
                else:
                    self.wayland("key", key)
        elif kind == "type":
            self.wayland("type", event["text"])
        elif kind == "clipboard":
            # wl-copy serves the selection from a process of its own, until
            # the next one takes it over, as xclip does on X.
            subprocess.run(["wl-copy"], input=event["text"], text=True, check=False)
        elif kind == "minimise":
            # sway has no minimised state: its scratchpad hides a window and
            # shows it again.
            subprocess.run(["swaymsg", f"[app_id={APP_ID}]", "move", "scratchpad"],
                           capture_output=True)
            time.sleep(event["hidden"])
            subprocess.run(["swaymsg", f"[app_id={APP_ID}]", "scratchpad", "show"],
                           capture_output=True)
            self.place_on_output()
        elif kind == "scale":
            subprocess.run(["swaymsg", "output", "*", "scale", str(event["scale"])],
                           capture_output=True)
            self.scale = event["scale"]
            pump(0.5)
            # sway keeps a floating window's place in logical pixels, which a
            # larger scale can put beyond the output: the operator brings it
            # back to the middle, as one would.
            subprocess.run(["swaymsg", f"[app_id={APP_ID} title=^Regulation$]", "move",
                            "position", "center"], capture_output=True)
            pump(0.3)
            self.place_on_output()
        elif kind == "pause":
            pump(event["seconds"])
        else:
            raise SystemExit(f"monkey: no event {kind!r}")

    def do(self, event):
        """Does one event, given as the log holds it."""
        kind = event["do"]
        if self.args.platform == "wayland":
            return self.do_on_wayland(event)
        if kind in ("click", "press"):
            x, y = self.absolute(event["x"], event["y"])
            words = ["mousemove", x, y]
            button = event.get("button", 1)
            if kind == "press":
                words += ["mousedown", button, "sleep", event["hold"], "mouseup", button]
            else:
                words += ["click", "--repeat", event.get("repeat", 1), "--delay", 30, button]
            self.xdotool(*words)
        elif kind == "drag":
            x, y = self.absolute(event["x"], event["y"])
            to_x, to_y = self.absolute(event["to_x"], event["to_y"])
            self.xdotool("mousemove", x, y, "mousedown", 1, "mousemove", (x + to_x) // 2,
                         (y + to_y) // 2, "mousemove", to_x, to_y, "mouseup", 1)
        elif kind == "wheel":
            x, y = self.absolute(event["x"], event["y"])
            self.xdotool("mousemove", x, y, "click", "--repeat", event["repeat"], "--delay", 20,
                         4 if event["up"] else 5)
        elif kind == "key":
            self.xdotool("key", "--delay", 20, *event["keys"])
        elif kind == "type":
            self.xdotool("type", "--delay", event.get("delay", 8), "--", event["text"])
        elif kind == "clipboard":
            # xclip serves the selection from a process of its own, until
            # the next one takes it over.
            subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=event["text"],
                           text=True, check=False)
        elif kind == "learn":
            self.learn(event["texts"])
        elif kind == "minimise" and self.wine:
            # No window manager runs there, and Wine leaves the title bar's
            # buttons to one: the window's own minimise and restore, as its
            # title bar and the task bar send them on Windows.
            self.reader.ask("minimise")
            time.sleep(event["hidden"])
            self.reader.ask("restore")
            if not pump(2, lambda: not self.main_window()["minimised"]):
                self.log.write({"restore": "not restored in 2 s, shown again"})
                self.reader.ask("show")
                pump(1)
        elif kind == "minimise":
            self.xdotool("windowminimize", self.xid)
            self.xdotool("windowunmap", self.xid)
            time.sleep(event["hidden"])
            self.xdotool("windowmap", self.xid)
        elif kind == "pause":
            pump(event["seconds"])
        else:
            raise SystemExit(f"monkey: no event {kind!r}")

    # --- the random operator -------------------------------------------

    def typed_text(self, rng, name):
        low, high, step = self.window.ranges[name]
        point = self.point
        choice = rng.random()
        if choice < 0.35:  # a value in range, in the locale's form
            value = rng.uniform(low, high)
            return f"{value:.1f}".replace(".", point) if step < 1 else str(int(value))
        if choice < 0.5:  # out of range
            return str(rng.choice([-1, 1]) * rng.choice([1e3, 99999, 1e9, 123456789012]))
        if choice < 0.65:  # other locales' separators and signs
            return rng.choice(["3,5", "3.5", "1.234,5", "1,234.5", "1 234", "12٫5", "−5", "+7",
                               "-0", "--3", "5-", ".5", ",5", "5.", "5,", "1e3", "0x10",
                               "٣٤", "١٢٫٥", "1'000", "12.", "-.1"])
        if choice < 0.8:  # letters and words
            return rng.choice(["abc", "NaN", "inf", "-inf", "x", "Ä", "e", "ÿ1", " ", "  7 "])
        # a few digits and signs at random
        return "".join(rng.choice("0123456789-+.,") for _ in range(rng.randint(1, 12)))

    def long_text(self, rng):
        size = rng.choice([50, 500, 5000, 50000])
        alphabet = rng.choice(["0123456789", "0123456789.,-", "abcdefghij 0123\n\t"])
        return "".join(rng.choice(alphabet) for _ in range(size))

    def spot(self, rng, node):
        x, y, w, h = self.window.relative(node)
        return x + rng.randint(2, max(2, w - 3)), y + rng.randint(2, max(2, h - 3))

    def field_text_spot(self, rng, name):
        """Somewhere on a field's text, left of its arrows."""
        x, y, w, h = self.window.relative(self.window.spins[name])
        return x + rng.randint(3, max(3, w - 22)), y + h // 2

    def commit(self, rng):
        choice = rng.random()
        if choice < 0.3:
            return [{"do": "key", "keys": [rng.choice(["Return", "KP_Enter"])]}]
        if choice < 0.5:
            return [{"do": "key", "keys": [rng.choice(["Tab", "shift+Tab"])]}]
        if choice < 0.7:  # a click elsewhere: another field or the window
            node = rng.choice(list(self.window.spins.values()) + [self.window.frame])
            x, y = self.spot(rng, node)
            return [{"do": "click", "x": x, "y": y}]
        if choice < 0.9:
            return [{"do": "key", "keys": ["Escape"]}]
        return []  # left half-typed

    def random_events(self, rng):
        """One operator's action: a few events."""
        weights = dict(WEIGHTS)
        if self.args.platform == "wayland":
            weights["scale"] = 1
        kind = rng.choices(list(weights), weights=list(weights.values()))[0]
        spins = list(self.window.spins)
        if kind == "click":
            return [{"do": "click", "x": rng.randint(0, self.window.size[0] - 1),
                     "y": rng.randint(0, self.window.size[1] - 1),
                     "repeat": rng.choice([1, 1, 1, 2, 3])}]
        if kind == "drag":
            return [{"do": "drag", "x": rng.randint(0, self.window.size[0] - 1),
                     "y": rng.randint(0, self.window.size[1] - 1),
                     "to_x": rng.randint(-50, self.window.size[0] + 50),
                     "to_y": rng.randint(-50, self.window.size[1] + 50)}]
        if kind in ("type", "paste"):
            name = rng.choice(spins)
            x, y = self.field_text_spot(rng, name)
            events = [{"do": "click", "x": x, "y": y, "field": name}]
            if rng.random() < 0.6:  # the old text selected, to be typed over
                events.append({"do": "key", "keys": ["ctrl+a"]})
            if kind == "type":
                events.append({"do": "type", "text": self.typed_text(rng, name)})
            else:
                events += [{"do": "clipboard", "text": self.long_text(rng)},
                           {"do": "key", "keys": ["ctrl+v"]}]
            return events + self.commit(rng)
        if kind == "arrow":
            name = rng.choice(spins)
            x, y, w, h = self.window.relative(self.window.spins[name])
            up = rng.random() < 0.5
            spot = {"x": x + w - 6, "y": y + (h // 4 if up else 3 * h // 4), "field": name}
            if rng.random() < 0.2:  # held: the arrow repeats
                return [dict(spot, do="press", hold=round(rng.uniform(0.3, 1.5), 2))]
            return [dict(spot, do="click", repeat=rng.randint(1, 5))]
        if kind == "wheel":
            name = rng.choice(spins)
            events = []
            if rng.random() < 0.7:  # the wheel acts only on the field with focus
                x, y = self.field_text_spot(rng, name)
                events.append({"do": "click", "x": x, "y": y, "field": name})
            x, y = self.field_text_spot(rng, name)
            return events + [{"do": "wheel", "x": x, "y": y, "up": rng.random() < 0.5,
                              "repeat": rng.randint(1, 10)}]
        if kind == "key":
            keys = rng.choices(["Up", "Down", "Prior", "Next", "Tab", "shift+Tab", "Home",
                                "End", "BackSpace", "Delete", "Left", "Right", "ctrl+z",
                                "Return", "Escape", "space"], k=rng.randint(1, 6))
            return [{"do": "key", "keys": keys}]
        if kind == "radio":
            node = self.window.radios[rng.choice(sorted(self.window.radios))]
            x, y = self.spot(rng, node)
            return [{"do": "click", "x": x, "y": y}]
        if kind == "lamp":
            node = self.window.lamps[rng.choice(["OPEN", "CLOSE"])]
            x, y = self.spot(rng, node)
            return [{"do": "click", "x": x, "y": y}]
        if kind == "chooser":
            return self.chooser_events(rng)
        if kind == "minimise":
            return [{"do": "minimise", "hidden": round(rng.uniform(0.05, 2.0), 2)}]
        if kind == "scale":
            return [{"do": "scale", "scale": rng.choice([1, 1.25, 1.5, 2])}]
        raise AssertionError(kind)

    def chooser_events(self, rng):
        """In an open chooser: pick a colour, cancel, or a click inside."""
        open_ones = self.window.choosers(elements=True)
        if not open_ones:
            node = self.window.lamps[rng.choice(["OPEN", "CLOSE"])]
            x, y = self.spot(rng, node)
            return [{"do": "click", "x": x, "y": y}]
        dialog = open_ones[rng.choice(sorted(open_ones))]
        buttons = self.window.buttons(dialog)
        events = []
        choice = rng.random()
        if choice < 0.5:  # a colour picked somewhere in it, then OK
            x, y = self.spot(rng, dialog)
            events.append({"do": "click", "x": x, "y": y})
            if "OK" in buttons:
                x, y = self.spot(rng, buttons["OK"])
                events.append({"do": "click", "x": x, "y": y})
        elif choice < 0.8 and "Cancel" in buttons:
            x, y = self.spot(rng, buttons["Cancel"])
            events.append({"do": "click", "x": x, "y": y})
        else:  # pointer over it, Escape or Return
            x, y = self.spot(rng, dialog)
            events += [{"do": "click", "x": x, "y": y},
                       {"do": "key", "keys": [rng.choice(["Escape", "Return"])]}]
        return events

    # --- checks --------------------------------------------------------

    def posted_call(self):
        """One call through the bus, answered by the program's event loop: ms.
        Under Wine, a message sent to the window (the reader's ping), timed
        by the reader from its sending to its answer."""
        if self.wine:
            answer = self.reader.ask("ping")
            elapsed = answer["ms"]
            if not answer["answered"]:
                self.fail("ping", f"the window did not answer a message in {elapsed:.0f} ms")
        else:
            start = time.perf_counter()
            self.window.bar.queryValue().currentValue
            elapsed = (time.perf_counter() - start) * 1000
        self.rtt.append(elapsed)
        if elapsed > LATE_MS:
            self.log.write({"late_ms": round(elapsed, 1), "after_event": self.event_count})
        return elapsed

    def photograph_percentage(self):
        """The percentage beside the bar as the screen shows it: a picture."""
        x, y, width, height = self.window.relative(self.window.label)
        x, y = self.absolute(x, y)
        if self.args.platform == "wayland":
            # grim takes logical pixels and gives the output's own, more at
            # a scale above 1.
            return subprocess.run(["grim", "-g", f"{x},{y} {width}x{height}", "-"],
                                  capture_output=True, check=False).stdout
        return subprocess.run(["import", "-window", "root", "-crop",
                               f"{width}x{height}+{x}+{y}", "+repage", "png:-"],
                              capture_output=True, check=False).stdout

    def read_number(self, picture):
        """The number in a picture of the percentage (OCR). Tesseract
        misreads digits this small unless they are enlarged, made black on
        white and given a margin ("13 %" came out as "132"); at some sizes
        it drops the "%", which is not compared. Four times the label's
        logical height, whatever the scale it was photographed at."""
        height = 4 * self.window.relative(self.window.label)[3]
        large = subprocess.run(["convert", "png:-", "-colorspace", "Gray", "-filter", "Lanczos",
                                "-resize", f"x{height}", "-threshold", "55%", "-bordercolor", "white",
                                "-border", "20", "png:-"], input=picture, capture_output=True,
                               check=False).stdout
        text = subprocess.run(["tesseract", "-", "-", "--psm", "7", "-c",
                               "tessedit_char_whitelist=0123456789 %"], input=large,
                              capture_output=True, check=False).stdout.decode()
        return re.sub(r"\s*%\s*$", "", text.strip())

    # --- under Wine ------------------------------------------------------

    def main_window(self):
        """The main window as the reader sees it: a minimised one is not
        among the visible windows."""
        for top in self.reader.ask("windows")["windows"]:
            if top["main"]:
                return top
        return {"minimised": True, "client": None}

    def screen_boxes(self):
        """Where each number lies in the window's client area."""
        w = self.window
        boxes = {}
        for name, node in w.spins.items():
            # The text, left of the arrows, inside the frame.
            bx, by, bw, bh = w.relative(node)
            boxes[name] = (bx + 2, by + 2, bw * 3 // 4 - 2, bh - 4)
        for name, node in w.results.items():
            bx, by, bw, bh = w.relative(node)
            boxes[name] = (bx + 2, by + 2, bw - 4, bh - 4)
        # Qt's Windows style writes the bar's number right of its groove,
        # within the bar's box, in about its last third.
        bx, by, bw, bh = w.relative(w.bar)
        groove = int(bw * 0.66)
        boxes["bar"] = (bx + groove, by, bw - groove, bh)
        boxes["percentage"] = w.relative(w.label)
        return boxes

    def read_screen(self, hidden=()):
        """What the window under Wine shows, from one photograph of it: each
        field's text, the bar's own number and the percentage beside it (by
        OCR, in the places the elements have), and the share of the bar that
        is filled."""
        w = self.window
        x, y = w.on_screen
        width, height = w.size
        picture = subprocess.run(["import", "-window", "root", "-crop",
                                  f"{width}x{height}+{x}+{y}", "+repage", "-depth", "8", "ppm:-"],
                                 capture_output=True, check=False).stdout
        boxes = self.screen_boxes()
        bx, by, bw, bh = w.relative(w.bar)
        groove = boxes["bar"][0] - bx
        image = Picture(picture)
        texts = {name: None if name in hidden else self.glyphs.read(image, box)
                 for name, box in boxes.items()}
        for name in ("bar", "percentage"):
            if texts[name] is not None:
                texts[name] = texts[name].rstrip("%")
        inside = chunk = 0
        for column in range(bx, bx + groove):
            pixels = [image.rgb(column, row) for row in range(by + 2, by + bh - 2)]
            if any(bluish(rgb) for rgb in pixels):
                chunk += 1
                inside += 1
            elif any(white(rgb) for rgb in pixels):
                inside += 1
        # The field that may have the keyboard, as the operator sees it: its
        # frame drawn in the highlight colour (or the one the pointer is
        # over), or its text selected, white on that colour.
        framed = []
        for name, node in {**w.spins, **w.results}.items():
            fx, fy, fw, fh = w.relative(node)
            edge = sum(bluish(image.rgb(column, fy)) for column in range(fx + 2, fx + fw - 2))
            selected = sum(bluish(image.rgb(column, fy + fh // 2))
                           for column in range(fx + 2, fx + fw - 2))
            if edge > (fw - 4) // 2 or selected > 4:
                framed.append(name)
        return {"texts": texts, "fill": chunk / inside if inside else None, "picture": picture,
                "framed": framed, "image": image, "boxes": boxes}

    def focused_fields(self, reading):
        """The fields that may have the keyboard: the one whose box holds
        the text cursor, and those that look as if they had it. Under
        Wine no element's focus reaches UI Automation's client."""
        found = set(reading["framed"])
        # The field the last click went to may hold the keyboard and text
        # not yet taken when neither its frame nor the reader's caret shows
        # it: so it was in Step after a paste (seed 47, event 7720).
        if self.last_field:
            found.add(self.last_field)
        caret = self.reader.ask("caret")["caret"]
        if caret:
            cx, cy = caret[0] + caret[2] / 2, caret[1] + caret[3] / 2
            for name, node in {**self.window.spins, **self.window.results}.items():
                x, y, width, height = node.rect
                if x <= cx < x + width and y <= cy < y + height:
                    found.add(name)
        return found

    # Texts the window shows once calibration() has been typed, from which
    # Glyphs learns every digit, the point, the minus and the percent sign.
    TAUGHT = {"SET": "-12.4", "REAL": "98.7", "Prop": "5.0", "Integ": "360", "Travel": "150",
              "Step": "10", "bar": "0%", "percentage": "0 %"}

    def calibration(self):
        """Typed first under Wine: SET and REAL, each taken with a click on
        the next, the last with one on the type that is already chosen
        (Heating, as the program starts), which leaves no field's text
        selected; between them and
        the defaults the window then shows every character of its numbers,
        and their shapes are learnt."""
        w = self.window
        events = []
        for name in ("SET", "REAL"):
            x, y, _, h = w.relative(w.spins[name])
            events += [{"do": "click", "x": x + 8, "y": y + h // 2, "field": name},
                       {"do": "key", "keys": ["ctrl+a"]},
                       {"do": "type", "text": self.TAUGHT[name]}]
        x, y, w_, h = w.relative(w.radios["Heating"])
        events += [{"do": "click", "x": x + w_ // 2, "y": y + h // 2},
                   {"do": "learn", "texts": self.TAUGHT}]
        return events

    def learn(self, texts):
        pump(QUIET)
        reading = self.read_screen()
        for name, text in texts.items():
            if not self.glyphs.learn(reading["image"], reading["boxes"][name], text):
                self.log.write({"learn": name, "box": reading["boxes"][name], "characters": [
                    g[:4] for g in self.glyphs.characters(reading["image"],
                                                          reading["boxes"][name])]})
                saved = f"{self.args.log}.learn.png"
                subprocess.run(["convert", "ppm:-", saved], input=reading["picture"], check=False)
                raise SystemExit(f"monkey: {name} does not show {text!r} to learn from "
                                 f"(its picture: {saved})")
        subprocess.run(["convert", "ppm:-", f"{self.args.log}.learn.png"],
                       input=reading["picture"], check=False)
        self.log.write({"learnt": sorted(self.glyphs.known()), "boxes": reading["boxes"]})
        missing = set("0123456789%") - self.glyphs.known()
        if missing:
            raise SystemExit(f"monkey: no shape learnt for {sorted(missing)}")

    def judge(self, reading, focused, lamps):
        """What is wrong in one reading of the window under Wine, with the
        values it shows. A text that a chooser hides is None, and nothing
        that needs it is checked."""
        w, point = self.window, self.point
        texts, problems, values = reading["texts"], [], {}
        for name in w.SPINS:
            low, high, step = w.ranges[name]
            form = r"-?\d+" + (re.escape(point) + r"\d" if step < 1 else "")
            text = texts[name]
            if text is None:
                continue
            if re.fullmatch(form, text) and text != "-0" + (point + "0" if step < 1 else ""):
                values[name] = float(text.replace(point, "."))
                if not low <= values[name] <= high and name not in focused:
                    problems.append(f"{name} shows {text!r}, outside {low} to {high}")
            elif name not in focused:
                problems.append(f"{name} shows {text!r} without focus, not a number in the "
                                "locale's form")

        def tenths(value):
            return round(value * 10)  # halves to even, as the controller rounds
        delta = None
        if "SET" in values and "REAL" in values:
            delta = tenths(values["SET"]) - tenths(values["REAL"])
            expected = f"{delta / 10:.1f}".replace(".", point)
            if expected == f"-0{point}0":
                expected = expected[1:]
            if texts["Delta"] not in (None, expected) and not focused & {"SET", "REAL"}:
                problems.append(f"Delta shows {texts['Delta']!r}, SET {texts['SET']!r} and REAL "
                                f"{texts['REAL']!r} make {expected!r}")
        # A result with the cursor in it may have characters selected, white
        # on the highlight colour, which are not read.
        for name in ("d_level", "ad_level"):
            if texts[name] is not None and name not in focused and \
                    not re.fullmatch(r"-?\d+" + re.escape(point) + r"\d{3}", texts[name]):
                problems.append(f"{name} shows {texts[name]!r}, not in the locale's form")
        out_level = texts["OutLevel"]
        if out_level is not None and "OutLevel" not in focused and \
                not re.fullmatch(r"-?\d+", out_level):
            problems.append(f"OutLevel shows {out_level!r}")
        if delta is not None and "Prop" in values and abs(delta) > tenths(values["Prop"]):
            lamp = "OPEN" if delta > 0 else "CLOSE"
            if not lamps[lamp].endswith("active"):
                problems.append(f"{lamp} not active with an error of {delta} tenths outside "
                                f"a band of {tenths(values['Prop'])}: lamps {lamps}")
            if out_level not in (None, "0"):
                problems.append(f"OutLevel {out_level} while driven outside the band")
        if all(name.endswith("active") for name in lamps.values()):
            problems.append(f"both lamps active: {lamps}")
        # The bar's own number, the percentage beside it and the bar's fill,
        # all from the one photograph. The fill's edge is a pixel or two off
        # the number's share of the groove (its frame, the rounding).
        position = None
        if texts["bar"] is not None:
            position = int(texts["bar"]) if texts["bar"].isdigit() else None
            if position is None or not 0 <= position <= 100:
                problems.append(f"the bar's number reads {texts['bar']!r}")
            elif texts["percentage"] not in (None, texts["bar"]):
                problems.append(f"the bar at {position}, the percentage reads "
                                f"{texts['percentage']!r}")
            elif reading["fill"] is None or abs(reading["fill"] * 100 - position) > 4:
                problems.append(f"the bar at {position} is filled to {reading['fill']}")
        return problems, values, position

    def check_wine(self, final):
        """check() under Wine: the elements' names and places from UI
        Automation, the numbers from the screen. What the screen shows is
        read again, a tick or more later, while a reading finds something:
        the valve moves and OCR misreads, and what stays wrong three times
        is a finding. Called by check() once the program is known alive."""
        elapsed = round(time.monotonic() - self.started, 3)
        memory = self.reader.ask("memory")
        rss = memory.get("working_set_kib")
        self.rss.append((elapsed, rss))
        rtts = [round(self.posted_call(), 2) for _ in range(3)]
        problems, values, position, lamps, focused, shown = [], {}, None, {}, None, {}
        main, others = None, []
        for top in self.reader.ask("windows")["windows"]:
            if top["main"]:
                main = top
            elif top["ours"] and top["title"].endswith("lamp colour"):
                others.append(top)
            else:
                problems.append(f"a window {top['title']!r} is open "
                                f"({'the program' if top['ours'] else 'another program'}'s)")
        if main is None or main["minimised"]:
            problems.append("the window is not shown")
        else:
            self.window.on_screen = tuple(main["client"][:2])
            x, y, width, height = main["client"]

            # What a chooser lies over is hidden from the operator, and from
            # the photograph: its client area, with Wine's frame and title
            # bar around it.
            hidden = set()
            for name, (bx, by, bw, bh) in self.screen_boxes().items():
                if name == "bar":  # and the groove left of the number
                    bw, bx = bx + bw - self.window.relative(self.window.bar)[0], \
                        self.window.relative(self.window.bar)[0]
                for top in others:
                    cx, cy, cw, ch = top["client"]
                    if cx - 12 < x + bx + bw and x + bx < cx + cw + 12 and \
                            cy - 60 < y + by + bh and y + by < cy + ch + 12:
                        hidden.add(name)
            if hidden:
                self.covered += 1
            for _ in range(3):
                reading = self.read_screen(hidden)
                focused = self.focused_fields(reading)
                lamps = self.window.lamp_names()
                found, values, position = self.judge(reading, focused, lamps)
                shown = reading["texts"]
                if not found:
                    break
                travel = values.get("Travel", 250)
                pump(3 * travel * 0.002 + 0.5)
            else:
                saved = f"{self.args.log}.{self.event_count}.png"
                subprocess.run(["convert", "ppm:-", saved], input=reading["picture"],
                               check=False)
                problems += [f"{problem} (its picture: {os.path.basename(saved)})"
                             for problem in found]
            if any(name in self.window.SPINS and name not in values for name in focused):
                self.half_typed += 1
            self.condensed += sum(1 for name, text in shown.items()
                                  if text is None and name not in hidden)
        for problem in problems:
            self.fail("check", problem)
        self.log.write({"check": self.event_count, "t": elapsed, "rss_kib": rss,
                        "peak_kib": memory.get("peak_kib"), "rtt_ms": rtts, "values": values,
                        "position": position, "lamps": lamps, "focused": sorted(focused or []),
                        "shown": shown,
                        "problems": len(problems), "final": final})
        self.last_check = time.monotonic()

    def check(self, final=False):
        """Waits QUIET s without input, then checks the window against itself
        and the controller."""
        if not self.alive():
            return
        pump(QUIET)
        self.scan_output()
        if not self.alive():
            return
        if self.wine:
            return self.check_wine(final)
        import pyatspi
        w = self.window
        problems = []
        rss, parts = None, {}
        try:
            with open(f"/proc/{self.process.pid}/status") as status:
                for line in status:
                    if line.startswith("VmRSS:"):
                        rss = int(line.split()[1])
                    # The heap apart from mapped files and the shared
                    # memory of Wayland's window buffers, which follow the
                    # scale and not the time.
                    elif line.startswith(("RssAnon:", "RssFile:", "RssShmem:")):
                        parts[line.split(":")[0][3:].lower()] = int(line.split()[1])
        except OSError:
            pass
        elapsed = round(time.monotonic() - self.started, 3)
        self.rss.append((elapsed, rss))
        self.heap.append((elapsed, parts.get("anon")))
        rtts = [round(self.posted_call(), 2) for _ in range(3)]

        # A fault report: a box of the program's own, any top level but the
        # window and the lamps' choosers.
        for title, top in w.choosers().items():
            if not title.endswith("lamp colour"):
                problems.append(f"a window {title!r} ({top.getRoleName()}) is open: "
                                f"{[n.name for n in walk(top) if n.name][:6]}")

        values = {}
        for name, spin in w.spins.items():
            value = spin.queryValue().currentValue
            low, high, step = w.ranges[name]
            values[name] = value
            text = w.text(spin)
            decimals = 1 if step < 1 else 0
            shown = f"{value:.{decimals}f}".replace(".", self.point)
            if shown == "-0" or shown == f"-0{self.point}0":
                shown = shown[1:]
            if not low <= value <= high:
                problems.append(f"{name} holds {value}, outside {low} to {high}")
            focused = spin.getState().contains(pyatspi.STATE_FOCUSED)
            if text != shown and not focused:
                problems.append(f"{name} shows {text!r} without focus, holds {value} "
                                f"({shown!r})")
            elif text != shown:
                self.half_typed += 1

        # The controller's error of the latest period, from what it read.
        def tenths(value):
            return round(value * 10)  # halves to even, as the controller rounds
        delta = tenths(values["SET"]) - tenths(values["REAL"])
        expected_delta = f"{delta / 10:.1f}".replace(".", self.point)
        if expected_delta == f"-0{self.point}0":
            expected_delta = expected_delta[1:]
        if not pump(1.5, lambda: w.text(w.results["Delta"]) == expected_delta):
            problems.append(f"Delta shows {w.text(w.results['Delta'])!r}, SET {values['SET']} "
                            f"and REAL {values['REAL']} make {expected_delta!r}")
        for name in ("d_level", "ad_level"):
            text = w.text(w.results[name])
            if not re.fullmatch(r"-?\d+" + re.escape(self.point) + r"\d{3}", text):
                problems.append(f"{name} shows {text!r}, not in the locale's form")
        out_level = w.text(w.results["OutLevel"])
        if not re.fullmatch(r"-?\d+", out_level):
            problems.append(f"OutLevel shows {out_level!r}")
        band = tenths(values["Prop"])
        # Outside the band the valve is driven: the lamp within a tick or two.
        tick = values["Travel"] * 0.002
        lamp_names = {lamp: node.name for lamp, node in w.lamps.items()}
        if abs(delta) > band:
            lamp = "OPEN" if delta > 0 else "CLOSE"
            if not pump(3 * tick + 0.5, lambda: w.lamps[lamp].name.endswith("active")):
                problems.append(f"{lamp} not active with an error of {delta} tenths outside "
                                f"a band of {band}: lamps {lamp_names}")
            if out_level != "0":
                problems.append(f"OutLevel {out_level} while driven outside the band")
        if all(name.endswith("active") for name in lamp_names.values()):
            problems.append(f"both lamps active: {lamp_names}")

        # The bar and the percentage beside it, read at once, then again
        # after a tick when they differed (the valve moving between reads).
        # The percentage's text is not on the bus (the label is named after
        # the bar, whose number it repeats), so it is read from the screen.
        # It must be the bar's value, unless the valve moved meanwhile.
        # A chooser may lie over the percentage (a compositor places it where
        # it likes): then nothing is read, and nothing is seen by the
        # operator either.
        for attempt in range(3):
            before = int(w.bar.queryValue().currentValue)
            picture = self.photograph_percentage()
            position = int(w.bar.queryValue().currentValue)
            number = self.read_number(picture)
            if number.isdigit() and min(before, position) <= int(number) <= max(before,
                                                                                 position):
                break
            if number == "" and w.choosers():
                self.covered += 1
                break
            pump(tick + 0.1)
        else:
            saved = f"{self.args.log}.{self.event_count}.png"
            with open(saved, "wb") as kept:
                kept.write(picture)
            problems.append(f"the bar at {before} then {position}, the percentage reads "
                            f"{number!r} (its picture: {os.path.basename(saved)})")
        if not 0 <= position <= 100:
            problems.append(f"the bar at {position}")
        # A valve at rest stays where it is; one that moves has its lamp on.
        if all(name.endswith("idle") for name in lamp_names.values()):
            pump(2 * tick + 0.05)
            now = int(w.bar.queryValue().currentValue)
            lamps_now = [node.name for node in w.lamps.values()]
            if now != position and all(name.endswith("idle") for name in lamps_now):
                problems.append(f"the bar moved from {position} to {now} with both lamps idle")

        for problem in problems:
            self.fail("check", problem)
        self.log.write({"check": self.event_count, "t": elapsed, "rss_kib": rss,
                        "rss_parts_kib": parts, "scale": self.scale,
                        "rtt_ms": rtts, "values": values, "position": position,
                        "lamps": lamp_names, "problems": len(problems),
                        "final": final})
        self.last_check = time.monotonic()

    # --- runs --------------------------------------------------------

    def run(self, events_to_do):
        """events_to_do yields lists of events, or "check"."""
        self.point = self.decimal_point()
        self.half_typed = 0
        for item in events_to_do:
            if item == "check":
                self.check()
                if self.process.poll() is not None:
                    break
                continue
            for event in item:
                self.event_count += 1
                event = dict(event, n=self.event_count)
                if "t" not in event:
                    event["t"] = round(time.monotonic() - self.started, 3)
                self.log.write(event)
                self.do(event)
                if "field" in event:
                    self.last_field = event["field"]
                pump(self.args.gap)
                if self.event_count % 10 == 0:
                    self.posted_call()
            if not self.alive():
                break
        if self.process.poll() is None:
            # Whatever was left half-typed, taken or not: the last check sees
            # the window as the operator left it.
            self.check(final=True)

    def decimal_point(self):
        """The locale's decimal point, as the window shows its numbers."""
        if self.wine:
            # Glyphs tells a point from a comma by no shape: the locales
            # under Wine are those with a point (main() sees to it).
            return "."
        else:
            text = self.window.text(self.window.spins["SET"])
        match = re.search(r"\d([^\d-])\d", text)
        return match.group(1) if match else "."

    def random_run(self):
        rng = random.Random(self.args.seed)
        done = 0
        if self.wine:
            yield self.calibration()
        while done < self.args.events:
            if self.args.seconds and time.monotonic() - self.started >= self.args.seconds:
                self.log.write({"stopped": "time", "after_event": self.event_count})
                return
            if time.monotonic() - self.last_check >= self.args.check_every:
                yield "check"
            events = self.random_events(rng)
            done += len(events)
            yield events

    def replay_run(self, records):
        for record in records:
            if "check" in record and not record.get("final"):
                yield "check"
            elif "do" in record:
                yield [{k: v for k, v in record.items() if k not in ("n", "t")}]


def summary(monkey, args):
    rtt = sorted(monkey.rtt)
    rss = [kib for _, kib in monkey.rss if kib is not None]
    warm = [kib for t, kib in monkey.rss if kib is not None and t >= args.warm_up]
    result = {
        "summary": True,
        "events": monkey.event_count,
        "seconds": round(time.monotonic() - monkey.started, 1),
        "findings": len(monkey.findings),
        "half_typed_at_checks": getattr(monkey, "half_typed", 0),
        "percentage_covered_at_checks": monkey.covered,
        "texts_not_read": monkey.condensed,
        "posted_calls": len(rtt),
        "rtt_ms_median": round(statistics.median(rtt), 2) if rtt else None,
        "rtt_ms_p99": round(rtt[int(len(rtt) * 0.99) - 1], 2) if rtt else None,
        "rtt_ms_max": round(rtt[-1], 2) if rtt else None,
        "rtt_late": sum(1 for r in rtt if r > LATE_MS),
        "rss_kib_first": rss[0] if rss else None,
        "rss_kib_after_warm_up": warm[0] if warm else None,
        "rss_kib_last": rss[-1] if rss else None,
        "rss_growth_kib_after_warm_up": (warm[-1] - warm[0]) if len(warm) > 1 else None,
    }
    # On Wayland the size follows the output's scale, and lags it: window
    # buffers of four times the pixels at 2 as at 1, which the compositor
    # may still hold after the scale has come back, so that neither the
    # sizes at two moments nor the peaks at one scale compare. A leak shows
    # as a higher peak after the warm-up than before it, of the whole and of
    # the heap (the anonymous part, without mapped files and buffers).
    for key, series in (("rss", monkey.rss), ("heap", monkey.heap)):
        before = [kib for t, kib in series if kib is not None and t < args.warm_up]
        after = [kib for t, kib in series if kib is not None and t >= args.warm_up]
        if before and after:
            result[f"{key}_peak_kib_before_and_after_warm_up"] = [max(before), max(after)]
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--events", type=int, default=1000)
    parser.add_argument("--program", default=os.path.join(ROOT, "build", "ui", "regulation"))
    parser.add_argument("--log", default=None)
    parser.add_argument("--locale", default="C")
    parser.add_argument("--platform", choices=("x11", "wayland", "wine"), default="x11")
    parser.add_argument("--wine-scale", type=float, default=2,
                        help="under Wine, the window's scale (QT_SCALE_FACTOR): at 100 %% a "
                        "digit is some 7 pixels high, and two side by side often touch")
    parser.add_argument("--reader", default=os.path.join(
        ROOT, "build-windows", "app", "tests", "windows", "window_reader.exe"),
        help="under Wine: tests/windows/window_reader.exe, as the Windows build makes it")
    parser.add_argument("--replay", default=None, help="a log whose events are done again")
    parser.add_argument("--check-every", type=float, default=5.0, help="s between checks")
    parser.add_argument("--gap", type=float, default=0.02, help="s after each event")
    parser.add_argument("--seconds", type=float, default=0,
                        help="s after which the run stops whatever events are left")
    parser.add_argument("--warm-up", type=float, default=60.0,
                        help="s before memory growth counts")
    args = parser.parse_args()

    records = None
    if args.replay:
        with open(args.replay, encoding="utf-8") as replayed:
            records = [json.loads(line) for line in replayed if line.strip()]
        header = records[0].get("monkey", {})
        args.locale = header.get("locale", args.locale)
        args.platform = header.get("platform", args.platform)
        args.warm_up = header.get("warm_up", args.warm_up)
    if args.log is None:
        args.log = tempfile.mkstemp(prefix="monkey-", suffix=".log")[1] if args.replay \
            else f"monkey-{args.seed}.log"
    args.program = os.path.abspath(args.program)
    args.log = os.path.abspath(args.log)

    if args.platform == "wine":
        if program_locale(args.locale) not in ("C.UTF-8", "en_US.UTF-8"):
            raise SystemExit("monkey: under Wine, --locale C or en_US.UTF-8: the numbers are "
                             "read with a point")
        args.reader = os.path.abspath(args.reader)
        if args.program == os.path.join(ROOT, "build", "ui", "regulation"):
            args.program = os.path.join(ROOT, "build-windows", "app", "folder", "regulation.exe")
    if os.environ.get("MONKEY_SESSION") != "1" and args.platform == "wine":
        # A Wine prefix made afresh and an X server of the run's own
        # (tests/windows/wine_session.sh); no bus: UI Automation's client
        # is the reader's.
        for tool in ("wine", "wineserver", "Xvfb", "xdotool", "xclip", "import", "convert",
                     PYTHON):
            if not shutil.which(tool):
                print(f"SKIP: monkey: missing {tool}: run make monkey PLATFORM=wine, which "
                      "runs it where Wine 10 is", file=sys.stderr)
                return 77
        for path in (args.program, args.reader):
            if not os.path.exists(path):
                print(f"monkey: no {path}: make windows-app builds it", file=sys.stderr)
                return 2
        # The screen a window at a scale of 2 is meant for (3840 by 2160),
        # on which the lamps' choosers open beside the window and not over
        # the numbers read from it; wine_session.sh draws there.
        command = ["bash", find_support("x_server.sh"), WINE_SCREEN, "bash",
                   os.path.join(ROOT, "tests", "windows", "wine_session.sh"),
                   args.log + ".wine", PYTHON, os.path.abspath(__file__)] + sys.argv[1:]
        if "--log" not in sys.argv:
            command += ["--log", args.log]
        return subprocess.run(command, env=dict(os.environ, MONKEY_SESSION="1")).returncode
    if os.environ.get("MONKEY_SESSION") != "1":
        # An X server, a D-Bus session and an accessibility bus of the run's own.
        tools = ("swaymsg", "wtype", "grim", "wl-copy") if args.platform == "wayland" \
            else ("xdotool", "xclip", "xwininfo")
        for tool in tools + ("dbus-run-session", LAUNCHER, PYTHON):
            if not shutil.which(tool):
                print(f"SKIP: monkey: missing {tool}: run scripts/setup/install-deps monkey",
                      file=sys.stderr)
                return 77
        try:
            import pyatspi  # noqa: F401  (Debian's python3-pyatspi)
            if args.platform == "x11":
                import Xlib  # noqa: F401  (Debian's python3-xlib)
        except ImportError as missing:
            print(f"SKIP: monkey: {missing}: run scripts/setup/install-deps monkey", file=sys.stderr)
            return 77
        env = dict(os.environ, MONKEY_SESSION="1")
        if args.platform == "wayland":
            server = ["bash", find_support("wayland_compositor.sh"), "--size", SCREEN]
        else:
            server = ["bash", find_support("x_server.sh"), SCREEN]
        command = server + ["dbus-run-session", "--",
                   PYTHON, os.path.abspath(__file__)] + sys.argv[1:]
        if "--log" not in sys.argv:
            command += ["--log", args.log]
        return subprocess.run(command, env=env).returncode

    warnings.simplefilter("ignore", DeprecationWarning)
    # libatspi gives up on a call after 800 ms; a stalled program is measured
    # here, so a call waits up to a minute (and then it is a finding).
    if args.platform != "wine":
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi
        Atspi.set_timeout(60000, 60000)
    log = Log(args.log)
    log.write({"monkey": {"seed": args.seed, "events": args.events, "platform": args.platform,
                          "locale": args.locale, "program": args.program,
                          "replay_of": args.replay, "warm_up": args.warm_up,
                          "check_every": args.check_every, "gap": args.gap,
                          "started": time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime())}})
    monkey = Monkey(args, log)
    if not monkey.start():
        return 2
    from gi.repository import GLib
    try:
        monkey.run(monkey.replay_run(records[1:]) if records else monkey.random_run())
    except GLib.Error as error:
        # A call through the bus unanswered for libatspi's time (25 s): the
        # program's event loop stuck, or the program gone.
        monkey.fail("bus", f"no answer through the accessibility bus: {error.message[:80]}")
        waited = time.monotonic()
        try:
            monkey.posted_call()
            monkey.log.write({"answered_again_after_s": round(time.monotonic() - waited, 1)})
        except GLib.Error:
            pass
    finally:
        monkey.stop()
    result = summary(monkey, args)
    log.write(result)
    print(json.dumps(result), file=sys.stderr)
    print(f"monkey: log in {args.log}", file=sys.stderr)
    return 1 if monkey.findings else 0


if __name__ == "__main__":
    sys.exit(main())
