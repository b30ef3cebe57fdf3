#!/usr/bin/python3
"""Puts each fault of tests/faults/faults.txt into a scratch copy of the sources, one
at a time, runs the tests against it and prints the faults no test caught.

Usage: tests/faults/mutate.py [--only TEXT[|TEXT...]] [--jobs N] [--dir DIR]
       tests/faults/mutate.py --windows [--window-tests REGEX] [--only TEXT] [--jobs N] [--dir DIR]

The copy and its one build directory live in DIR (build-mutate); each fault
is written into the copy, rebuilt incrementally, tested and put back before
the next. Before anything is built, every fault's original text must occur
exactly once in its file here: an entry the code has moved away from fails
at once instead of passing unnoticed. Exits 0 only when the unchanged copy
passes every test, every fault builds, and every fault fails a test.

The faults for the Windows tests ("platform: windows") are left out, and
named, by a run on Linux. With --windows only they are run, each against the
Windows program as a user meets it: the copy (DIR: build-mutate-windows) is
built by its own `make windows-app`, which makes the installer, and tested
by its own `make windows-gui-test`: installed, driven and uninstalled under
Wine (tests/windows/windows_gui_test.py), then the window's tests whose names match
REGEX (the Makefile's WINDOW_TESTS unless given). The Windows build is
DIR/build. The copy lies inside the checkout, so that the Debian 13 root of
scripts/windows/root, which sees only the checkout, sees it too; off Debian
13 the whole run goes into that root.
"""
import argparse
import os
import pathlib
import re
import shutil
import signal
import subprocess
import sys
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]
FAULTS = ROOT / "tests" / "faults" / "faults.txt"
# The package and the desktop files are checked from what the build
# installs; no fault in the code changes them, and the package takes longest.
NOT_RUN = "^(package|desktop_data)$"
# A fault that hangs the program under Wine is stopped after this long; the
# unchanged copy's checks take some ten minutes at most.
WINDOWS_TEST_SECONDS = 40 * 60
# The checks a verdict names, of those that failed: enough to tell which
# caught the fault, not the whole cascade after it.
NAMED_FAILURES = 4


class Fault:
    def __init__(self, line, description):
        self.line = line
        self.description = description
        self.file = None
        self.original = None
        self.replacement = None
        self.platform = None
        self.needs = None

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
    order, and optional ones, "platform:" and "needs:"; "#" starts a comment
    line, blank lines part the records."""
    faults, current = [], None
    for number, raw in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        line = raw.rstrip("\n")
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        key, sep, value = line.partition(":")
        if not sep or key not in ("fault", "file", "from", "to", "platform", "needs"):
            sys.exit(f"{path}:{number}: expected fault:, file:, from:, to:, platform: or "
                     f"needs:, got {line!r}")
        value = value[1:] if value.startswith(" ") else value
        if key == "fault":
            current = Fault(number, value)
            faults.append(current)
            continue
        if current is None:
            sys.exit(f"{path}:{number}: {key}: before the first fault:")
        attribute = {"file": "file", "from": "original", "to": "replacement",
                     "platform": "platform", "needs": "needs"}[key]
        if getattr(current, attribute) is not None:
            sys.exit(f"{path}:{number}: a second {key}: for one fault")
        setattr(current, attribute, value if key in ("file", "needs") else unescape(value))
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
    # What is gone first: a file here may have become a folder (bench/soak),
    # or a folder a file.
    for copy in [p for p in source_dir.rglob("*") if p.is_file()]:
        if copy.relative_to(source_dir).as_posix() not in wanted:
            copy.unlink()
    for name in sorted(wanted):
        origin, copy = ROOT / name, source_dir / name
        if not origin.is_file():
            continue  # deleted here, not yet in git
        if copy.is_file() and copy.read_bytes() == origin.read_bytes():
            continue
        if copy.is_dir():
            shutil.rmtree(copy)
        copy.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(origin, copy)
        shutil.copymode(origin, copy)


def build(build_dir, jobs, log):
    return subprocess.run(["cmake", "--build", str(build_dir), "-j", str(jobs)],
                          stdout=log, stderr=subprocess.STDOUT).returncode == 0


def failed_tests(build_dir, jobs, log):
    """Runs the tests, stopping at the first failure; the names that failed.
    Those without a display, a bus or a clock to watch go first: they take
    seconds, and ctest waits for a running desktop test (up to a minute)
    before it stops, so that a fault they catch costs no desktop test."""
    for selection in (["-LE", "desktop"], ["-L", "desktop"]):
        done = subprocess.run(["ctest", "--test-dir", str(build_dir), "-j", str(jobs),
                               "--stop-on-failure", "--output-on-failure", "-E", NOT_RUN,
                               "--timeout", "120", *selection],
                              stdout=log, stderr=subprocess.STDOUT)
        if done.returncode != 0:
            break
    else:
        return []
    failed_log = build_dir / "Testing" / "Temporary" / "LastTestsFailed.log"
    names = []
    if failed_log.is_file():
        names = [line.split(":", 1)[1] for line in failed_log.read_text().splitlines()
                 if ":" in line]
    return names or ["(ctest failed without naming a test)"]


class WindowsCopy:
    """The copy's own make targets for Windows, as a maintainer runs them, in
    the copy: the Windows build in one folder of the run's, rebuilt
    incrementally."""

    def __init__(self, source_dir, windows_build, jobs, window_tests):
        self.source_dir, self.windows_build = source_dir, windows_build
        self.jobs, self.window_tests = jobs, window_tests

    def make(self, target, log, timeout=None):
        """Runs make TARGET in the copy; its exit status, or None if it was
        stopped after timeout seconds. Its output goes to the log."""
        command = ["make", "-C", str(self.source_dir), target,
                   f"WINDOWS_BUILD={self.windows_build}", f"JOBS={self.jobs}"]
        if self.window_tests is not None:
            command.append(f"WINDOW_TESTS={self.window_tests}")
        # The copy's make as from a shell: no variable of this run's make
        # (MAKEFLAGS holds its command line) reaches it.
        env = {name: value for name, value in os.environ.items()
               if name not in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL")}
        print("$ " + " ".join(command), file=log, flush=True)
        # A session of its own, so that Wine, its server and the X server,
        # which outlive make when it is stopped, go with it.
        process = subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT, env=env,
                                   start_new_session=True)
        try:
            return process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None
        finally:
            if process.poll() is None:
                stop_session(process)

    def build(self, log):
        return self.make("windows-app", log) == 0

    def failures(self, log, log_path):
        """Runs the program's checks and the window's tests under Wine; what
        failed, by name, or [] if all passed."""
        log.flush()
        start = log_path.stat().st_size
        status = self.make("windows-gui-test", log, timeout=WINDOWS_TEST_SECONDS)
        log.flush()
        if status == 0:
            return []
        with open(log_path, encoding="utf-8", errors="replace") as output:
            output.seek(start)
            lines = output.read().splitlines()
        named = named_failures(lines)
        if status is None:
            named.insert(0, f"(stopped after {WINDOWS_TEST_SECONDS} s)")
        return named or ["(make windows-gui-test failed without naming a check: "
                         + last_words(lines) + ")"]


def stop_session(process):
    try:
        os.killpg(process.pid, signal.SIGTERM)
        process.wait(timeout=30)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()
    except ProcessLookupError:
        pass


def named_failures(lines):
    """The first few checks windows_gui_test.py failed ("FAIL  name:
    detail"), and the ctest tests that failed, each with the Qt Test
    functions that failed in it (ctest prints a failed test's output after
    its line of result)."""
    checks = [line[len("FAIL  "):] for line in lines if line.startswith("FAIL  ")]
    named = [shorten("windows_gui_test: " + check) for check in checks[:NAMED_FAILURES]]
    if len(checks) > NAMED_FAILURES:
        named.append(f"{len(checks) - NAMED_FAILURES} more checks")
    tests, current = {}, None
    for line in lines:
        result = re.search(r"Test +#\d+: (\S+) \.*(.*?) +[\d.]+ sec$", line)
        if result:
            failed = not result.group(2).strip().endswith("Passed")
            current = result.group(1) if failed else None
            if failed:
                tests[current] = []
            continue
        function = re.match(r"FAIL!\s*:\s*(\w+::\w+)\(", line)
        if function and current and function.group(1) not in tests[current]:
            tests[current].append(function.group(1))
    if tests:
        named.append(shorten("ctest: " + ", ".join(
            name + (f" [{', '.join(functions)}]" if functions else "")
            for name, functions in list(tests.items())[:NAMED_FAILURES]) +
            (f" and {len(tests) - NAMED_FAILURES} more" if len(tests) > NAMED_FAILURES else ""),
            300))
    return named


def shorten(text, width=150):
    return text if len(text) <= width else text[:width - 3] + "..."


def last_words(lines):
    """The last line of the output that is not make's own."""
    for line in reversed(lines):
        if line.strip() and not line.startswith(("make", "$ ")):
            return shorten(line.strip(), 120)
    return "no output"


def interrupted(signum, frame):
    raise KeyboardInterrupt


def main():
    # Stopped by Ctrl+C or kill, from a terminal or in the background, the
    # run still puts the fault's file back before it ends.
    signal.signal(signal.SIGINT, interrupted)
    signal.signal(signal.SIGTERM, interrupted)
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--only", default="",
                        help="only the faults whose file or description contains this text, "
                             "or one of several texts separated by |")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--dir", help="build-mutate, or build-mutate-windows with --windows")
    parser.add_argument("--windows", action="store_true",
                        help="only the faults for the Windows tests, against the program as "
                             "make windows-gui-test checks it under Wine")
    parser.add_argument("--window-tests", metavar="REGEX",
                        help="with --windows, the window's tests to run under Wine after the "
                             "program's checks (the Makefile's WINDOW_TESTS by default)")
    args = parser.parse_args()
    platform = "windows" if args.windows else None

    faults = read_faults(FAULTS)
    check_found_once(faults)
    if args.windows and subprocess.run([str(ROOT / "scripts" / "windows" / "root"),
                                        "--native"]).returncode != 0:
        # The Windows toolchain is Debian 13's: the run goes on in its root,
        # which sees this checkout at its own path.
        os.chdir(ROOT)
        os.execv(ROOT / "scripts" / "windows" / "root",
                 ["scripts/windows/root", "python3", "tests/faults/mutate.py", *sys.argv[1:]])
    if platform is None:
        for fault in faults:
            if fault.platform:
                print(f"not run here: {FAULTS.name}:{fault.line}: {fault} "
                      f"(for the tests on {fault.platform}: make mutate-{fault.platform})")
    # "|" separates texts: no fault's file or description holds one.
    texts = [text.strip().lower() for text in args.only.split("|")]
    chosen = [f for f in faults
              if f.platform == platform and any(text in str(f).lower() for text in texts)]
    if not chosen:
        sys.exit(f"no fault matches {args.only!r}")

    work = (ROOT / (args.dir or ("build-mutate-windows" if args.windows else "build-mutate"))
            ).resolve()
    source_dir, build_dir = work / "src", work / "build"
    source_dir.mkdir(parents=True, exist_ok=True)
    copy_sources(source_dir)
    log_path = work / "mutate.log"
    with open(log_path, "w", encoding="utf-8") as log:
        print(f"{len(chosen)} of {len(faults)} faults; build and test output in {log_path}",
              flush=True)
        if args.windows:
            windows = WindowsCopy(source_dir, build_dir, args.jobs, args.window_tests)

            def build():
                return windows.build(log)

            def failed():
                return windows.failures(log, log_path)
        else:
            subprocess.run(["cmake", "-S", str(source_dir), "-B", str(build_dir),
                            "-DCMAKE_BUILD_TYPE=Release"], stdout=log, stderr=subprocess.STDOUT,
                           check=True)
            # A fault that needs a test this build has not (one built only
            # with a later Qt) is not run here, nor counted.
            listed = set(re.findall(r"Test +#\d+: (\S+)", subprocess.run(
                ["ctest", "--test-dir", str(build_dir), "-N"], capture_output=True,
                text=True).stdout))
            for fault in [f for f in chosen if f.needs and f.needs not in listed]:
                print(f"not run here: {FAULTS.name}:{fault.line}: {fault} (it needs the test "
                      f"{fault.needs}, which this build has not)", flush=True)
                chosen.remove(fault)

            def build():
                return subprocess.run(["cmake", "--build", str(build_dir), "-j", str(args.jobs)],
                                      stdout=log, stderr=subprocess.STDOUT).returncode == 0

            def failed():
                return failed_tests(build_dir, args.jobs, log)

        print("== the unchanged sources", file=log, flush=True)
        if not build():
            sys.exit(f"the unchanged sources do not build: see {log_path}")
        baseline = failed()
        if baseline:
            sys.exit("the unchanged sources fail their tests: " + "; ".join(baseline) +
                     f"; see {log_path}")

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
                if not build():
                    unbuilt.append(fault)
                    verdict = "DOES NOT BUILD"
                else:
                    caught = failed()
                    if caught:
                        verdict = "caught by " + "; ".join(caught)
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
