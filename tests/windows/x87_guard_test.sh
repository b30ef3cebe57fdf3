#!/usr/bin/env bash
# The core refuses to compile for 32-bit x86 with x87 maths, saying which
# flags to use, and compiles with SSE2 maths.
# Usage: x87_guard_test.sh I686_COMPILER SOURCE_DIR
set -euo pipefail
cxx=$1
src=$2
compile() { "$cxx" -std=c++17 -fsyntax-only -I"$src" "$@" "$src/core/regulator.cpp" 2>&1; }

# The compiler's default, x87 asked for by name, and both units at once.
for fpmath in "" "-mfpmath=387" "-msse2 -mfpmath=sse,387"; do
    # shellcheck disable=SC2086 # one word per flag
    if out=$(compile $fpmath); then
        echo "FAIL: compiled with x87 maths (${fpmath:-default flags})"
        exit 1
    fi
    if ! grep -q -- '#error.*-msse2 -mfpmath=sse' <<<"$out"; then
        echo "FAIL: ${fpmath:-default flags} stopped, but not with the core's #error:"
        echo "$out"
        exit 1
    fi
done
compile -msse2 -mfpmath=sse
echo "x87 maths refused, SSE2 maths accepted"
