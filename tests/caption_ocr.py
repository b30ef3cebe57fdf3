"""Reads a window's captions back from its photograph, as a person would read
them: every caption of the window's layout (ui/URegul.ui: the groups' titles,
the labels' texts, the type's items) must be found, as written, among the
words that OCR (tesseract) reads in the picture. A glyph drawn with columns
missing reads as another letter ("Prop" as "Proo"), and its word is not found.
Tesseract reads an underscore now as part of a word, now as a space: a caption
with one ("d_level") is found as its parts, one after the other.

    python3 tests/caption_ocr.py URegul.ui PICTURE.png

prints the captions not found and exits 1 if there is one.
"""

import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from pathlib import Path

# What the window shows as a value, not a caption: the valve's percentage.
VALUES = {"Label13"}


def captions(ui_file):
    """The captions of the window's layout, in the file's order."""
    texts = []
    for widget in ET.parse(ui_file).iter("widget"):
        for prop in widget.findall("property"):
            text = prop.find("string")
            if text is None or not text.text:
                continue
            if (prop.get("name") == "title" or
                    (prop.get("name") == "text" and widget.get("class") == "QLabel" and
                     widget.get("name") not in VALUES)):
                texts.append(text.text)
        # The type's items.
        texts += [item.text for item in widget.findall("property[@name='Items']/stringlist/string")]
    return texts


def words(picture):
    """The words tesseract reads in the picture, in its order, split at
    underscores; the picture is enlarged four times first, as its models are
    made for text larger than a window's at 100 %."""
    with tempfile.TemporaryDirectory() as scratch:
        large = Path(scratch) / "large.png"
        subprocess.run(["convert", str(picture), "-colorspace", "Gray", "-filter", "Lanczos",
                        "-resize", "400%", str(large)], check=True)
        # Sparse text: captions stand apart, in no running lines.
        out = subprocess.run(["tesseract", str(large), "-", "--psm", "11"], check=True,
                             capture_output=True, text=True).stdout
    found = []
    for word in out.split():
        found += [part for part in word.strip(".,:;'\"|()[]{}").split("_") if part]
    return found


def missing(ui_file, picture):
    """The captions not read back from the picture."""
    read = words(picture)

    def found(caption):
        parts = caption.split("_")
        return any(read[i:i + len(parts)] == parts for i in range(len(read)))

    return [caption for caption in captions(ui_file) if not found(caption)]


if __name__ == "__main__":
    lost = missing(sys.argv[1], sys.argv[2])
    for caption in lost:
        print(f"not read back: {caption}")
    sys.exit(1 if lost else 0)
