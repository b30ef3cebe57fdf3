#!/usr/bin/env bash
# The real window's text, whole at every scale an operator's display may
# have: at QT_SCALE_FACTOR 1, 1.25, 1.5, 1.75 and 2 the window takes its
# design size (295 x 292) scaled, and every caption of its layout is read
# back, as written, from its photograph (tests/caption_ocr.py, by OCR). A
# glyph drawn with columns missing reads as another letter.
# Usage: window_text_test.sh PROGRAM UI_FILE
# Skipped (77) where the OCR or the photographer is not installed.
set -euo pipefail
# On an X server of its own (tests/x_server.sh), which it leaves before it.
if [ "${REGULATION_X_SERVER:-none}" != "${DISPLAY:-}" ]; then
    exec bash "$(dirname "$0")/x_server.sh" 1280x1024 bash "$0" "$@"
fi
program=$1
ui_file=$2
for needed in tesseract import convert xwininfo; do
    command -v "$needed" >/dev/null || {
        echo "missing $needed: run scripts/install-deps test"
        exit 77
    }
done

scratch=$(mktemp -d)
pid=""
stop() {
    { [ -z "$pid" ] || { kill "$pid" && wait "$pid"; }; } 2>/dev/null || true
    rm -rf "$scratch"
}
trap stop EXIT

failed=0
for scale in 1 1.25 1.5 1.75 2; do
    # The design size scaled, rounded half up as Qt rounds a window's size.
    expected=$(awk -v s="$scale" 'BEGIN { printf "%dx%d", int(295 * s + 0.5), int(292 * s + 0.5) }')
    QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale LC_ALL=C XDG_RUNTIME_DIR=$scratch "$program" &
    pid=$!
    window=""
    for _ in $(seq 100); do
        window=$(xwininfo -root -tree 2>/dev/null | awk '/"Regulation"/ { print $1; exit }')
        [ -n "$window" ] && break
        sleep 0.1
    done
    if [ -z "$window" ]; then
        echo "FAIL at $scale: no window titled Regulation within 10 s"
        exit 1
    fi
    # Painted once it is mapped; a moment more for the first paint.
    sleep 1
    size=$(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
    picture=$scratch/window-$scale.png
    import -window "$window" "$picture"
    kill "$pid" && wait "$pid" 2>/dev/null || true
    pid=""
    if [ "$size" != "$expected" ]; then
        echo "FAIL at $scale: the window is $size, not $expected"
        failed=1
    fi
    if lost=$(python3 "$(dirname "$0")/caption_ocr.py" "$ui_file" "$picture"); then
        echo "PASS at $scale: $size, every caption read back"
    else
        echo "FAIL at $scale: $(echo "$lost" | tr '\n' ';')"
        failed=1
    fi
done
exit "$failed"
