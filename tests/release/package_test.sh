#!/usr/bin/env bash
# Unpacks the Debian package that make package built into a scratch root and
# checks it as a desktop and dpkg see it: exactly the program, its desktop
# files, manual page, copyright and changelog, the entry's icon and command
# among them; one version throughout; and dependencies on the Qt 6 libraries
# the program links.
# usage: package_test.sh DEB APP_ID
set -euo pipefail
deb=$1 id=$2

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

entry=usr/share/applications/$id.desktop
[ -f "$root/$entry" ] || { echo "no desktop entry $entry"; exit 1; }
icon=$(sed -n 's/^Icon=//p' "$root/$entry")
command=$(sed -n 's/^Exec=//p' "$root/$entry")
command=${command%% *}
diff -u <(cd "$root" && find . ! -type d | sed 's|^\./||' | sort) <(sort <<EOF2
usr/bin/$command
$entry
usr/share/icons/hicolor/16x16/apps/$icon.png
usr/share/icons/hicolor/32x32/apps/$icon.png
usr/share/icons/hicolor/48x48/apps/$icon.png
usr/share/icons/hicolor/scalable/apps/$icon.svg
usr/share/metainfo/$id.metainfo.xml
usr/share/man/man1/$command.1.gz
usr/share/doc/$command/changelog.gz
usr/share/doc/$command/copyright
EOF2
)
[ -x "$root/usr/bin/$command" ] || { echo "usr/bin/$command is not executable"; exit 1; }
for size in 16 32 48; do
    png=$root/usr/share/icons/hicolor/${size}x$size/apps/$icon.png
    file -b "$png" | grep -q "^PNG image data, $size x $size," || {
        echo "${png#"$root"/}: $(file -b "$png")"
        exit 1
    }
done
# The metainfo, and the desktop entry it launches, where a software centre
# looks for them.
appstreamcli validate-tree --no-net "$root"

# A new version needs its own entry in debian/changelog and its own release in
# the metainfo.
version=$(dpkg-deb -f "$deb" Version)
newest=$(zcat "$root/usr/share/doc/$command/changelog.gz" | sed -n '1s/^[^ ]* (\([^)]*\)).*/\1/p')
[ "$newest" = "$version" ] || { echo "changelog's newest entry is $newest, package $version"; exit 1; }
release=$(grep -m1 -o '<release version="[^"]*"' "$root/usr/share/metainfo/$id.metainfo.xml" || true)
[ "$release" = "<release version=\"$version\"" ] || {
    echo "metainfo's newest release: ${release:-none}, package $version"
    exit 1
}

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# Debian 13 renamed Qt Core's package for its 64-bit time_t (libqt6core6t64).
for library in libqt6core6 libqt6gui6 libqt6widgets6; do
    grep -Eq "(^|, )$library(t64)? \(>= [^)]+\)(,|$)" <<<"$depends" || {
        echo "Depends names no versioned $library"
        exit 1
    }
done

# Qt's Wayland plugin: without it the window runs through XWayland on a
# Wayland desktop, enlarged by the compositor, blurred at 125 % and 150 %.
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "Recommends: $recommends"
grep -Eq "(^|, )qt6-wayland( |,|$)" <<<"$depends, $recommends" || {
    echo "neither Depends nor Recommends names qt6-wayland"
    exit 1
}
