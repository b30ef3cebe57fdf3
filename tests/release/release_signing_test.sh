#!/usr/bin/env bash
# scripts/release/sign-sums with a throw-away key in a GNUPGHOME of the test's own,
# then the README's checks as a user makes them, with only the public key:
# they pass on the release as signed, and fail when a byte of SHA256SUMS or
# of a file has changed. Without a key the release says it is unsigned.
# Then the Windows files' Authenticode signature: scripts/windows/package
# with a throw-away self-signed certificate signs the program, the
# uninstaller and the installer, which osslsigncode verify passes, and fails
# once a byte has changed; without a certificate nothing is signed, and the
# installer is the same, byte for byte, at each build.
# Usage: release_signing_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$(realpath "$1")
for tool in gpg osslsigncode makensis openssl; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed: run scripts/setup/install-deps test"; exit 77; }
done
work=$(mktemp -d)
export GNUPGHOME=$work/maker
# The agents the two key rings start end with the test.
trap 'GNUPGHOME=$work/maker gpgconf --kill gpg-agent; GNUPGHOME=$work/user gpgconf --kill gpg-agent
      rm -rf "$work"' EXIT
mkdir -m 700 "$GNUPGHOME" "$work/user"
status=0
check() {
    local what=$1 expected=$2
    shift 2
    if "$@" >"$work/out" 2>&1; then result=pass; else result=fail; fi
    if [ "$result" = "$expected" ]; then
        echo "PASS $what: ${result}ed"
    else
        echo "FAIL $what: ${result}ed, not ${expected}ed"
        sed 's/^/    /' "$work/out"
        status=1
    fi
}

# A release of two files, summed as scripts/release/release sums them.
mkdir "$work/dist"
printf 'installer' >"$work/dist/regulation-1.0.0-setup.exe"
printf 'package' >"$work/dist/regulation_1.0.0_amd64.deb"
(cd "$work/dist" && sha256sum -- * >SHA256SUMS)

"$source_dir/scripts/release/sign-sums" "$work/dist" 2>"$work/unsigned"
check "no key: says the release is unsigned" pass grep -q UNSIGNED "$work/unsigned"
check "no key: no signature" fail test -e "$work/dist/SHA256SUMS.asc"

gpg --batch --quiet --passphrase '' --quick-generate-key 'regulation test <test@example.org>' \
    ed25519 sign 1d 2>/dev/null
key=$(gpg --batch --with-colons --list-keys test@example.org 2>/dev/null | awk -F: '$1 == "fpr" { print $10; exit }')
"$source_dir/scripts/release/sign-sums" "$work/dist" "$key" 2>/dev/null

# The user has the public key alone, and the release.
GNUPGHOME=$work/user gpg --batch --quiet --import "$work/dist/regulation-signing-key.asc"
verify() { (cd "$1" && GNUPGHOME=$work/user gpg --batch --verify SHA256SUMS.asc SHA256SUMS); }
sums() { (cd "$1" && sha256sum -c --ignore-missing SHA256SUMS); }
check "the signature, as released" pass verify "$work/dist"
check "the files, as released" pass sums "$work/dist"

# One byte changed, in the sums (a file replaced with them), or in a file.
cp -r "$work/dist" "$work/sums-changed"
awk 'NR == 1 { $0 = (substr($0, 1, 1) == "a" ? "b" : "a") substr($0, 2) } 1' \
    "$work/dist/SHA256SUMS" >"$work/sums-changed/SHA256SUMS"
check "the signature of changed sums" fail verify "$work/sums-changed"
cp -r "$work/dist" "$work/file-changed"
printf 'Installer' | dd of="$work/file-changed/regulation-1.0.0-setup.exe" conv=notrunc status=none
check "the signature beside a changed file" pass verify "$work/file-changed"
check "a changed file" fail sums "$work/file-changed"

# Signing anew, with no key, takes the old signature away.
"$source_dir/scripts/release/sign-sums" "$work/dist" 2>/dev/null
check "no key again: the old signature gone" fail test -e "$work/dist/SHA256SUMS.asc"

# Authenticode. The program is a small PE of NSIS's making; the folder is
# packed as make windows-app packs it, unsigned twice, then signed.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=regulation test" \
    -addext extendedKeyUsage=codeSigning -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
printf 'Unicode true\nOutFile "%s"\nSection\nSectionEnd\n' "$work/program.exe" >"$work/program.nsi"
makensis -V1 "$work/program.nsi" >/dev/null
mkdir -p "$work/folder/licenses"
cp "$work/program.exe" "$work/folder/regulation.exe"
printf 'MIT\n' >"$work/folder/licenses/MIT.txt"
package() { # FOLDER OUT
    SOURCE_DATE_EPOCH=1700000000 "$source_dir/scripts/windows/package" "$1" "$2" 1.0.0 \
        >"$work/package.log" 2>&1 || { cat "$work/package.log"; exit 1; }
}
setup=regulation-1.0.0-setup.exe
zip=regulation-1.0.0-windows-x64.zip
for build in plain plain-again; do
    cp -r "$work/folder" "$work/$build-folder"
    mkdir "$work/$build"
    package "$work/$build-folder" "$work/$build"
done
check "unsigned: the same installer at each build" pass \
    cmp "$work/plain/$setup" "$work/plain-again/$setup"
check "unsigned: the same zip at each build" pass cmp "$work/plain/$zip" "$work/plain-again/$zip"
authenticode() { osslsigncode verify -CAfile "$work/cert.pem" -in "$1"; }
check "unsigned: the installer has no signature" fail authenticode "$work/plain/$setup"

# Each file signed is kept as signed, in order, by an osslsigncode that
# stands in front of Debian's: the uninstaller exists only inside the
# installer, where it is packed.
mkdir "$work/bin" "$work/signed-files"
cat >"$work/bin/osslsigncode" <<WRAPPER
#!/bin/sh
/usr/bin/osslsigncode "\$@" || exit
while [ \$# -gt 1 ]; do
    [ "\$1" = -out ] && cp "\$2" "$work/signed-files/\$(ls "$work/signed-files" | wc -l)"
    shift
done
WRAPPER
chmod +x "$work/bin/osslsigncode"
mkdir "$work/signed"
"$source_dir/scripts/windows/sign" --stage "$work/signed/signing" "$work/cert.pem" "$work/key.pem"
cp -r "$work/folder" "$work/signed-folder"
PATH=$work/bin:$PATH package "$work/signed-folder" "$work/signed"
check "three files signed: the program, the uninstaller, the installer" pass \
    test "$(ls "$work/signed-files" | wc -l)" -eq 3
check "the program, signed" pass authenticode "$work/signed-folder/regulation.exe"
check "the program in the zip, signed" pass cmp "$work/signed-folder/regulation.exe" \
    <(cd "$work" && python3 -c 'import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))' \
        "signed/$zip" regulation-1.0.0-windows-x64/regulation.exe)
check "the uninstaller, signed" pass authenticode "$work/signed-files/1"
check "the installer, signed" pass authenticode "$work/signed/$setup"
check "the installer, signed last" pass cmp "$work/signed-files/2" "$work/signed/$setup"
cp "$work/signed/$setup" "$work/changed.exe"
size=$(stat -c %s "$work/changed.exe")
printf '\x5a' | dd of="$work/changed.exe" bs=1 seek=$((size / 3)) conv=notrunc status=none
check "the installer, a byte changed" fail authenticode "$work/changed.exe"
exit "$status"
