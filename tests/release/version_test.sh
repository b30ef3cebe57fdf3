#!/usr/bin/env bash
# The version and date of the newest release agree wherever they are written
# by hand: NEWS.md's first entry, debian/changelog's and the manual page's
# header, against the version CMake takes from CMakeLists.txt (which the
# Windows files and the AppStream metainfo take too).
# Usage: version_test.sh SOURCE_DIR VERSION
set -euo pipefail
source_dir=$1
version=$2
status=0
same() {
    if [ "$2" = "$3" ]; then
        echo "PASS $1: $2"
    else
        echo "FAIL $1: '$2', not '$3'"
        status=1
    fi
}
# The newest release's entry: an "Unreleased" one above it is work in progress.
news=$(grep -m 1 '^## [0-9]' "$source_dir/NEWS.md")
news_version=$(echo "$news" | awk '{ print $2 }')
news_date=$(echo "$news" | sed -n 's/.*(\([0-9-]*\)).*/\1/p')
changelog_version=$(awk 'NR == 1 { gsub(/[()]/, "", $2); print $2 }' "$source_dir/debian/changelog")
changelog_date=$(date -u -d "$(sed -n 's/^ -- .*>  //p' "$source_dir/debian/changelog" | head -n 1)" +%F)
manual=$(grep -m 1 '^\.TH' "$source_dir/data/regulation.1")
manual_version=$(echo "$manual" | sed -n 's/.*"regulation \([^"]*\)".*/\1/p')
manual_date=$(echo "$manual" | awk '{ print $4 }')
metainfo_date=$(sed -n 's/.*<release version="[^"]*" date="\([0-9-]*\)".*/\1/p' \
    "$source_dir/data/org.example.regulation.metainfo.xml.in")
same "NEWS.md's version" "$news_version" "$version"
same "debian/changelog's version" "$changelog_version" "$version"
same "the manual page's version" "$manual_version" "$version"
same "debian/changelog's date" "$changelog_date" "$news_date"
same "the manual page's date" "$manual_date" "$news_date"
same "the metainfo's release date" "$metainfo_date" "$news_date"
exit "$status"
