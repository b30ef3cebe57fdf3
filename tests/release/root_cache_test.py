#!/usr/bin/env python3
"""The cached Debian roots of scripts/roots/debian-root: taking a finished
root marks it used, and roots of the same name with other keys go only when
unused for two weeks and not being made, so that another clone's older key
keeps its root meanwhile. Runs on stand-in roots (folders with or without a
stamp), so nothing is made or entered; the script takes root's powers, so the
test runs as root alone (CI) and exits 77, skipped, for anyone else.

    python3 tests/release/root_cache_test.py SOURCE_DIR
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
DAY = 24 * 3600

# (the other root, its stamp's age in days or None for none, the age of its
# folder in days, whether someone holds its lock, whether it stays)
OTHERS = [
    ("used three days ago", 3, 20, False, True),
    ("unused for twenty days", 20, 20, False, False),
    ("unused, but being made again", 20, 20, True, True),
    ("unfinished and abandoned", None, 20, False, False),
    ("unfinished, being made by an older script", None, 0, False, True),
]


class RootCache(unittest.TestCase):
    def test_taking_one_prunes_the_others(self):
        cache = Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, cache)
        now = time.time()
        used = cache / "test-root-0123456789ab"
        used.mkdir()
        (used / ".built").touch()
        os.utime(used / ".built", (now - 5 * DAY, now - 5 * DAY))
        locks = []
        for i, (_, stamp, age, locked, _) in enumerate(OTHERS):
            other = cache / f"test-root-other{i}"
            other.mkdir()
            if stamp is not None:
                (other / ".built").touch()
                os.utime(other / ".built", (now - stamp * DAY,) * 2)
            os.utime(other, (now - age * DAY,) * 2)
            if locked:
                locks.append(open(f"{other}.lock", "a"))
                fcntl.flock(locks[-1], fcntl.LOCK_EX)
        run = subprocess.run([SOURCE / "scripts" / "roots" / "debian-root", "cached", used,
                              "trixie"], capture_output=True, text=True, timeout=60)
        for lock in locks:
            lock.close()
        self.assertEqual((run.returncode, run.stdout.strip()), (0, str(used)), run.stderr)
        self.assertGreater((used / ".built").stat().st_mtime, now - 60, "its use was not noted")
        for i, (what, _, _, _, stays) in enumerate(OTHERS):
            with self.subTest(what):
                self.assertEqual((cache / f"test-root-other{i}").exists(), stays)


if __name__ == "__main__":
    if os.geteuid() != 0:
        print("scripts/roots/debian-root takes root's powers: run as root")
        sys.exit(77)
    unittest.main()
