"""The package brings Qt's Wayland plugin (qt6-wayland), and the Wayland
autopkgtest installs it: without it the window runs through XWayland on
GNOME's and Plasma's Wayland sessions, and the compositor enlarges a picture
drawn at 100 %, blurred at 125 % and 150 %. Read from debian/control and
debian/tests/control, the fields that dpkg and autopkgtest read.

    python3 package_plugin_test.py SOURCE_DIR
"""
import re
import sys
from pathlib import Path


def paragraphs(control):
    """Each paragraph of a deb822 file as a dict, continuation lines joined
    and comments dropped."""
    result = []
    for block in re.split(r"\n\s*\n", control.read_text()):
        fields, name = {}, None
        for line in block.splitlines():
            if line.startswith("#"):
                continue
            if line[:1] in (" ", "\t") and name:
                fields[name] += " " + line.strip()
            elif ":" in line:
                name, value = line.split(":", 1)
                fields[name] = value.strip()
        if fields:
            result.append(fields)
    return result


def names(relation):
    """The package names in a relation field, alternatives included."""
    return {re.match(r"[^\s(\[<]+", part.strip()).group(0)
            for part in re.split(r"[,|]", relation) if part.strip()}


def main():
    source = Path(sys.argv[1])
    failures = []
    binary = [p for p in paragraphs(source / "debian/control") if p.get("Package") == "regulation"]
    brought = names(binary[0].get("Depends", "") + "," + binary[0].get("Recommends", "")) \
        if binary else set()
    if "qt6-wayland" not in brought:
        failures.append("debian/control: regulation neither depends on nor recommends qt6-wayland")
    tests = [p for p in paragraphs(source / "debian/tests/control") if p.get("Tests") == "wayland"]
    if not tests:
        failures.append("debian/tests/control: no wayland test")
    elif not {"qt6-wayland", "sway"} <= names(tests[0].get("Depends", "")):
        failures.append("debian/tests/control: the wayland test does not install qt6-wayland "
                        "and sway")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
