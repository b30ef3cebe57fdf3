# What the reproducibility checks share, sourced by each: one build made
# twice, one after the other (so at different times), the second at a deeper
# path, in another time zone and locale and with another umask; then the
# files that must come out bit for bit the same, compared by their sha256.

# reproducible_build_twice DIR BUILD: calls `BUILD first OUT` and then
# `BUILD second OUT` with the second's variations; OUT is $first, then
# $second, both under DIR. A failed build ends the check with the tail of
# its output, which goes to OUT.log.
reproducible_build_twice() {
    local dir=$1 build=$2 pass out start
    first=$dir/first
    second=$dir/second/at/a/deeper/path
    for pass in first second; do
        out=${!pass}
        start=$SECONDS
        echo "building the $pass time in $out ($(date -u +%H:%M:%S) UTC; output: $out.log)"
        mkdir -p "$(dirname "$out")"
        if ! (
            if [ "$pass" = second ]; then
                umask 0002
                export TZ=UTC-14 LC_ALL=C.UTF-8
            fi
            "$build" "$pass" "$out"
        ) >"$out.log" 2>&1; then
            tail -n 40 "$out.log"
            echo "the build in $out failed; its output is in $out.log"
            exit 1
        fi
        echo "built in $((SECONDS - start)) s"
    done
}

# reproducible_compare WHAT FIRST SECOND FILE...: each FILE, a path under
# both folders, must be the same in both; prints the sums, and where they
# differ the count of differing bytes. Returns 1 when any differs.
reproducible_compare() {
    local what=$1 one=$2 other=$3 file
    shift 3
    sums() { (cd "$1" && sha256sum "${@:2}"); }
    echo "first:"
    sums "$one" "$@"
    if diff <(sums "$one" "$@") <(sums "$other" "$@") >/dev/null 2>&1; then
        echo "both builds gave the same $what"
        return 0
    fi
    echo "second, where it differs:"
    diff <(sums "$one" "$@") <(sums "$other" "$@" 2>&1) | sed -n 's/^> //p'
    for file; do
        cmp -s "$one/$file" "$other/$file" ||
            echo "$file: $(cmp -l "$one/$file" "$other/$file" 2>/dev/null | wc -l) bytes differ"
    done
    echo "The builds differ; diffoscope shows where."
    return 1
}
