"""Reads a window's captions back from its photograph, as a person would read
them: every caption of the window's layout (ui/URegul.ui: the groups' titles,
the labels' texts, the type's items) must be found, as written, among the
words that OCR (tesseract) reads in the picture. A glyph drawn with columns
missing reads as another letter ("Prop" as "Proo"), and its word is not found.

What tesseract makes of a whole caption varies with the picture's size, and
of a small one in a wide face such as Wine's Tahoma it may split a word at a
wide gap ("OutLe vel"). So the picture is read at three enlargements, and a
caption counts as read back when one of them reads it, as one word or as
up to three in a row; the underscore, which tesseract reads now as part of a
word, now as a space, is left out of both, and a lone 'l' may be read as
'|'. A glyph cut short reads wrong at every size.

    python3 tests/support/caption_ocr.py URegul.ui PICTURE.png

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


# Tesseract's models are made for text larger than a window's at 100 %.
ENLARGEMENTS = (300, 400, 500)


def readings(picture):
    """The words tesseract reads in the picture at each enlargement, in its
    order, each a list."""
    found = []
    with tempfile.TemporaryDirectory() as scratch:
        large = Path(scratch) / "large.png"
        for percent in ENLARGEMENTS:
            subprocess.run(["convert", str(picture), "-colorspace", "Gray", "-filter", "Lanczos",
                            "-resize", f"{percent}%", str(large)], check=True)
            # Sparse text: captions stand apart, in no running lines.
            out = subprocess.run(["tesseract", str(large), "-", "--psm", "11"], check=True,
                                 capture_output=True, text=True).stdout
            found.append([word.strip(".,:;'\"()[]{}") for word in out.split()])
    return found


def comparable(text):
    return text.replace("_", "").replace("|", "l")


def missing(ui_file, picture):
    """The captions not read back from the picture."""
    read = [[comparable(word) for word in words] for words in readings(picture)]

    def found(caption):
        wanted = comparable(caption)
        return any("".join(words[i:i + n]) == wanted
                   for words in read for n in (1, 2, 3) for i in range(len(words)))

    return [caption for caption in captions(ui_file) if not found(caption)]


if __name__ == "__main__":
    lost = missing(sys.argv[1], sys.argv[2])
    for caption in lost:
        print(f"not read back: {caption}")
    sys.exit(1 if lost else 0)
