#!/usr/bin/env python3
"""The cache of Qt for Windows (scripts/windows/qt): its key changes with
what Qt's configure and build read, and with nothing else; it names Qt by its
source package's version, which a binary-only upload does not change; and a
run that finds another one building its prefix waits for it, then takes that
prefix rather than removing it. Runs on a copy of the script and of the
toolchain files, with stand-ins for dpkg-query (the versions) and apt-get (a
build that must not start): nothing is built or fetched.

    python3 tests/release/qt_cache_test.py SOURCE_DIR
"""

import fcntl
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

SOURCE = Path(sys.argv.pop(1) if len(sys.argv) > 1 else Path(__file__).parents[2])
READ = ["scripts/windows/qt", "cmake/mingw-w64-x86_64.cmake", "cmake/mingw-w64.cmake"]

# Answers as dpkg-query gives them for a binNMU of qt6-base-dev: the binary's
# version has a +b1 that the source's has not.
DPKG_QUERY = """#!/bin/sh
case "$*" in
    *source:Version*) echo 6.8.2+dfsg-9 ;;
    *'${Version}'*qt6-base-dev*) echo 6.8.2+dfsg-9+b1 ;;
    *) printf 'cmake 3.31.6-2\\ng++-mingw-w64-x86-64-posix 14.2.0-19+27\\n' ;;
esac
"""
# A build that starts fails at once, and says so.
APT_GET = "#!/bin/sh\necho started >>\"$(dirname \"$0\")/builds\"\nexit 1\n"


def edit(path, old, new):
    text = path.read_text()
    assert old in text, f"{old!r} not in {path}"
    path.write_text(text.replace(old, new, 1))


# (what changes, file, text, replacement, whether the key changes)
CHANGES = [
    ("a comment of the script", "scripts/windows/qt", "# MinGW-w64 (compilers",
     "# A new comment.\n# MinGW-w64 (compilers", False),
    ("a blank line in the script", "scripts/windows/qt", "set -euo pipefail\n",
     "set -euo pipefail\n\n", False),
    ("a comment of the toolchain file", "cmake/mingw-w64.cmake", "\nset(CMAKE_SYSTEM_NAME",
     "\n# Said otherwise.\nset(CMAKE_SYSTEM_NAME", False),
    ("an option of configure", "scripts/windows/qt", "-no-feature-sql", "-no-feature-sqlite",
     True),
    ("the shared toolchain file", "cmake/mingw-w64.cmake", "CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER",
     "CMAKE_FIND_ROOT_PATH_MODE_PROGRAM BOTH", True),
    ("the x64 toolchain file", "cmake/mingw-w64-x86_64.cmake", "AMD64", "x86_64", True),
]


class QtCache(unittest.TestCase):
    def setUp(self):
        self.folder = Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, self.folder)
        self.tree = self.folder / "tree"
        for name in READ:
            (self.tree / name).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(SOURCE / name, self.tree / name)
        self.bin = self.folder / "bin"
        self.bin.mkdir()
        for name, text in (("dpkg-query", DPKG_QUERY), ("apt-get", APT_GET)):
            (self.bin / name).write_text(text)
            (self.bin / name).chmod(0o755)
        self.cache = self.folder / "cache"
        self.env = dict(os.environ, PATH=f"{self.bin}:{os.environ['PATH']}",
                        REGULATION_QT_CACHE=str(self.cache))

    def run_script(self, *args, **kwargs):
        return subprocess.run([self.tree / "scripts" / "windows" / "qt", *args], env=self.env,
                              capture_output=True, text=True, **kwargs)

    def prefix(self):
        run = self.run_script("--prefix")
        self.assertEqual(run.returncode, 0, run.stderr)
        return Path(run.stdout.strip())

    def test_key(self):
        before = self.prefix()
        self.assertEqual(self.prefix(), before, "the key of unchanged files changed")
        for what, name, old, new, changes in CHANGES:
            with self.subTest(what):
                saved = (self.tree / name).read_text()
                edit(self.tree / name, old, new)
                after = self.prefix()
                (self.tree / name).write_text(saved)
                if changes:
                    self.assertNotEqual(after, before, f"{what} left the key as it was")
                else:
                    self.assertEqual(after, before, f"{what} changed the key")

    def test_named_by_the_source_version(self):
        # The source is fetched, and named in the bills of materials, by it.
        self.assertTrue(self.prefix().name.startswith("qt-6.8.2+dfsg-9-"), self.prefix())
        self.assertIn("qt6-base=$version", (self.tree / "scripts/windows/qt").read_text())

    def test_a_finished_prefix_is_taken_as_it_is(self):
        prefix = self.prefix()
        prefix.mkdir(parents=True)
        (prefix / ".built").write_text("6.8.2+dfsg-9\n")
        run = self.run_script()
        self.assertEqual((run.returncode, run.stdout.strip()), (0, str(prefix)), run.stderr)
        self.assertFalse((self.bin / "builds").exists(), "a finished prefix was built again")

    def test_waits_for_a_build_under_way(self):
        # Another run holds the lock, building: its prefix has no stamp yet.
        prefix = self.prefix()
        prefix.mkdir(parents=True)
        (prefix / "bin").mkdir()
        name = prefix.name.removeprefix("qt-")
        with open(self.cache / f"qt-{name}.lock", "a") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            waiting = subprocess.Popen([self.tree / "scripts" / "windows" / "qt"], env=self.env,
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            time.sleep(1)
            self.assertIsNone(waiting.poll(), "a run did not wait for the build under way")
            self.assertTrue((prefix / "bin").is_dir(), "a build under way lost its prefix")
            (prefix / ".built").write_text("6.8.2+dfsg-9\n")
        out, err = waiting.communicate(timeout=60)
        self.assertEqual((waiting.returncode, out.strip()), (0, str(prefix)), err)
        self.assertTrue((prefix / "bin").is_dir(), "the finished prefix was removed")
        self.assertFalse((self.bin / "builds").exists(), "a second build started")


if __name__ == "__main__":
    unittest.main()
