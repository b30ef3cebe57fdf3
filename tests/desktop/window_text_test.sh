#!/usr/bin/env bash
# The real window's text, whole at every scale an operator's display may
# have: at QT_SCALE_FACTOR 1, 1.25, 1.5, 1.75 and 2 the window takes its
# design size (295 x 292) scaled, and every caption of its layout is read
# back, as written, from its photograph (tests/support/caption_ocr.py, by
# OCR). A glyph drawn with columns missing reads as another letter.
# Usage: window_text_test.sh PROGRAM UI_FILE
# Skipped (77) where the OCR or the photographer is not installed.
set -euo pipefail
. "$(dirname "$0")/../support/x_window.sh"
x_window_own_server 1280x1024 "$0" "$@"
program=$1
ui_file=$2
x_window_need 77 tesseract import convert xwininfo

failed=0
for scale in 1 1.25 1.5 1.75 2; do
    # The design size scaled, rounded half up as Qt rounds a window's size.
    expected=$(awk -v s="$scale" 'BEGIN { printf "%dx%d", int(295 * s + 0.5), int(292 * s + 0.5) }')
    x_window_start "$program" QT_SCALE_FACTOR="$scale"
    window=$(x_window_id)
    if [ -z "$window" ]; then
        echo "FAIL at $scale: no window titled Regulation within 10 s"
        exit 1
    fi
    # Painted once it is mapped; a moment more for the first paint.
    sleep 1
    size=$(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
    picture=$x_window_scratch/window-$scale.png
    import -window "$window" "$picture"
    x_window_stop
    if [ "$size" != "$expected" ]; then
        echo "FAIL at $scale: the window is $size, not $expected"
        failed=1
    fi
    if lost=$(python3 "$(dirname "$0")/../support/caption_ocr.py" "$ui_file" "$picture"); then
        echo "PASS at $scale: $size, every caption read back"
    else
        echo "FAIL at $scale: $(echo "$lost" | tr '\n' ';')"
        failed=1
    fi
done
exit "$failed"
