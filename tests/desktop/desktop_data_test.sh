#!/usr/bin/env bash
# The desktop entry and the metainfo as the validators of desktops and software
# centres read them: the metainfo as built, and as built with a public address
# for the repository's files, which brings in the screenshot.
# usage: desktop_data_test.sh DESKTOP_ENTRY METAINFO METAINFO_WITH_SCREENSHOT
set -euo pipefail
entry=$1 metainfo=$2 with_screenshot=$3

# desktop-file-validate fails on errors only; a warning fails here, too.
report=$(desktop-file-validate "$entry" 2>&1) || { echo "$report"; exit 1; }
if grep -E 'error|warning' <<<"$report"; then
    exit 1
fi

appstreamcli validate --no-net "$metainfo" "$with_screenshot"
grep -q '<image>https://[^<]*/docs/screenshot\.png</image>' "$with_screenshot" || {
    echo "no screenshot in $with_screenshot"
    exit 1
}
