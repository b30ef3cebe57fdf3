#!/usr/bin/env bash
# scripts/release/sign-sums with a throw-away key in a GNUPGHOME of the test's own,
# then the README's checks as a user makes them, with only the public key:
# they pass on the release as signed, and fail when a byte of SHA256SUMS or
# of a file has changed. Without a key the release says it is unsigned.
# Usage: release_signing_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
command -v gpg >/dev/null || { echo "gpg is not installed: run scripts/setup/install-deps test"; exit 77; }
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
exit "$status"
