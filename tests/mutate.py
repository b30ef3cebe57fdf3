#!/usr/bin/python3
"""Puts each fault of tests/faults.txt into a scratch copy of the sources, one
at a time, runs the tests against it and prints the faults no test caught.

Usage: tests/mutate.py [--only TEXT] [--jobs N] [--dir DIR]
       tests/mutate.py --windows TESTS [--only TEXT] [--jobs N] [--dir DIR] -- CMAKE_ARG...

The copy and its one build directory live in DIR (build-mutate); each fault
is written into the copy, rebuilt incrementally, tested and put back before
the next. Before anything is built, every fault's original text must occur
exactly once in its file here: an entry the code has moved away from fails
at once instead of passing unnoticed. Exits 0 only when the unchanged copy
passes every test, every fault builds, and every fault fails a test.

The faults of code built for Windows alone ("platform: windows") are left
out, and named, by a run on Linux. With --windows only they are run: the
copy is configured with the CMAKE_ARGs given (the cross-build's), and the
tests whose names match the regular expression TESTS run under Wine, in a
session of their own (tests/wine_session.sh).
"""
import argparse
import pathlib
import shutil
import signal
import subprocess
import sys
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
FAULTS = ROOT / "tests" / "faults.txt"
# The package and the desktop files are checked from what the build
# installs; no fault in the code changes them, and the package takes longest.
NOT_RUN = "^(package|desktop_data)$"


class Fault:
    def __init__(self, line, description):
        self.line = line
        self.description = description
        self.file = None
        self.original = None
        self.replacement = None
        self.platform = None

    def __str__(self):
        return f"{self.file}: {self.description}"


def unescape(text):
    # One line per field: "\n" is a line break, "\t" a tab, "\\" a backslash.
    out, i = [], 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text):
            out.append({"n": "\n", "t": "\t", "\\": "\\"}.get(text[i + 1], "\\" + text[i + 1]))
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def read_faults(path):
    """Records of four lines, "fault:", "file:", "from:", "to:", in that
    order, and an optional fifth, "platform:"; "#" starts a comment line,
    blank lines part the records."""
    faults, current = [], None
    for number, raw in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        line = raw.rstrip("\n")
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        key, sep, value = line.partition(":")
        if not sep or key not in ("fault", "file", "from", "to", "platform"):
            sys.exit(f"{path}:{number}: expected fault:, file:, from:, to: or platform:, "
                     f"got {line!r}")
        value = value[1:] if value.startswith(" ") else value
        if key == "fault":
            current = Fault(number, value)
            faults.append(current)
            continue
        if current is None:
            sys.exit(f"{path}:{number}: {key}: before the first fault:")
        attribute = {"file": "file", "from": "original", "to": "replacement",
                     "platform": "platform"}[key]
        if getattr(current, attribute) is not None:
            sys.exit(f"{path}:{number}: a second {key}: for one fault")
        setattr(current, attribute, value if key == "file" else unescape(value))
    for fault in faults:
        if None in (fault.file, fault.original, fault.replacement):
            sys.exit(f"{path}:{fault.line}: a fault needs file:, from: and to:")
        if fault.original == fault.replacement:
            sys.exit(f"{path}:{fault.line}: from: and to: are the same")
        if fault.platform not in (None, "windows"):
            sys.exit(f"{path}:{fault.line}: the only platform: is windows")
    return faults


def check_found_once(faults):
    stale = []
    for fault in faults:
        source = ROOT / fault.file
        count = source.read_text(encoding="utf-8").count(fault.original) if source.is_file() else 0
        if count != 1:
            stale.append(f"{FAULTS.name}:{fault.line}: {fault} -- its original text occurs "
                         f"{count} times in {fault.file}, not once")
    if stale:
        print("\n".join(stale), file=sys.stderr)
        sys.exit("stale faults: bring them up to date with the code")


def copy_sources(source_dir):
    """The tracked files and their changes here, into the copy. Only a file
    that differs is written, and with the time of writing, not its time here:
    a rebuild then builds what changed since the last run and no more."""
    listed = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                            cwd=ROOT, check=True, capture_output=True).stdout
    wanted = {name for name in listed.decode().split("\0") if name}
    for name in sorted(wanted):
        origin, copy = ROOT / name, source_dir / name
        if not origin.is_file():
            continue  # deleted here, not yet in git
        if copy.is_file() and copy.read_bytes() == origin.read_bytes():
            continue
        copy.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(origin, copy)
        shutil.copymode(origin, copy)
    for copy in [p for p in source_dir.rglob("*") if p.is_file()]:
        if copy.relative_to(source_dir).as_posix() not in wanted:
            copy.unlink()


def build(build_dir, jobs, log):
    return subprocess.run(["cmake", "--build", str(build_dir), "-j", str(jobs)],
                          stdout=log, stderr=subprocess.STDOUT).returncode == 0


def failed_tests(build_dir, jobs, log, windows_tests=None):
    """Runs the tests, stopping at the first failure; the names that failed.
    With windows_tests, those that match it, under Wine."""
    command = ["ctest", "--test-dir", str(build_dir), "-j", str(jobs), "--stop-on-failure",
               "--output-on-failure", "--timeout", "120"]
    if windows_tests is None:
        command += ["-E", NOT_RUN]
    else:
        command = [str(ROOT / "tests" / "wine_session.sh"), str(build_dir.parent / "wine"),
                   *command, "-R", windows_tests]
    done = subprocess.run(command, stdout=log, stderr=subprocess.STDOUT)
    if done.returncode == 0:
        return []
    failed_log = build_dir / "Testing" / "Temporary" / "LastTestsFailed.log"
    names = []
    if failed_log.is_file():
        names = [line.split(":", 1)[1] for line in failed_log.read_text().splitlines()
                 if ":" in line]
    return names or ["(ctest failed without naming a test)"]


def interrupted(signum, frame):
    raise KeyboardInterrupt


def main():
    # Stopped by Ctrl+C or kill, from a terminal or in the background, the
    # run still puts the fault's file back before it ends.
    signal.signal(signal.SIGINT, interrupted)
    signal.signal(signal.SIGTERM, interrupted)
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--only", default="",
                        help="only the faults whose file or description contains this text")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--dir", default="build-mutate")
    parser.add_argument("--windows", metavar="TESTS",
                        help="the faults of code for Windows alone, cross-built with the CMake "
                             "arguments after --, tested by the tests that match TESTS under Wine")
    parser.add_argument("cmake_args", nargs="*", help=argparse.SUPPRESS)
    args = parser.parse_args()
    platform = "windows" if args.windows else None

    faults = read_faults(FAULTS)
    check_found_once(faults)
    if platform is None:
        for fault in faults:
            if fault.platform:
                print(f"not run here: {FAULTS.name}:{fault.line}: {fault} "
                      f"(built for {fault.platform} alone: make mutate-{fault.platform})")
    chosen = [f for f in faults
              if f.platform == platform and args.only.lower() in str(f).lower()]
    if not chosen:
        sys.exit(f"no fault matches {args.only!r}")

    work = (ROOT / args.dir).resolve()
    source_dir, build_dir = work / "src", work / "build"
    source_dir.mkdir(parents=True, exist_ok=True)
    copy_sources(source_dir)
    log_path = work / "mutate.log"
    with open(log_path, "w", encoding="utf-8") as log:
        print(f"{len(chosen)} of {len(faults)} faults; build and test output in {log_path}",
              flush=True)
        subprocess.run(["cmake", "-S", str(source_dir), "-B", str(build_dir),
                        "-DCMAKE_BUILD_TYPE=Release", *args.cmake_args], stdout=log,
                       stderr=subprocess.STDOUT, check=True)
        if not build(build_dir, args.jobs, log):
            sys.exit(f"the unchanged sources do not build: see {log_path}")
        if failed_tests(build_dir, args.jobs, log, args.windows):
            sys.exit(f"the unchanged sources fail their tests: see {log_path}")

        survivors, unbuilt = [], []
        # Faults of one file one after another: one compile each.
        for number, fault in enumerate(sorted(chosen, key=lambda f: f.file), 1):
            started = time.monotonic()
            target = source_dir / fault.file
            original = target.read_text(encoding="utf-8")
            print(f"== fault {fault.line}: {fault}", file=log, flush=True)
            try:
                target.write_text(original.replace(fault.original, fault.replacement, 1),
                                  encoding="utf-8")
                if not build(build_dir, args.jobs, log):
                    unbuilt.append(fault)
                    verdict = "DOES NOT BUILD"
                else:
                    failed = failed_tests(build_dir, args.jobs, log, args.windows)
                    if failed:
                        verdict = "caught by " + ", ".join(failed)
                    else:
                        survivors.append(fault)
                        verdict = "SURVIVED"
            finally:
                target.write_text(original, encoding="utf-8")
            print(f"[{number}/{len(chosen)}] {fault}: {verdict} "
                  f"({time.monotonic() - started:.0f} s)", flush=True)

    print()
    for fault in unbuilt:
        print(f"does not build: {FAULTS.name}:{fault.line}: {fault}")
    for fault in survivors:
        print(f"survivor: {FAULTS.name}:{fault.line}: {fault}")
    print(f"{len(chosen)} faults: {len(chosen) - len(survivors) - len(unbuilt)} caught, "
          f"{len(survivors)} survived, {len(unbuilt)} did not build")
    return 1 if survivors or unbuilt else 0


if __name__ == "__main__":
    sys.exit(main())
