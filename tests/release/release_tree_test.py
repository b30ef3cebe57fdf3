#!/usr/bin/env python3
"""scripts/release/release refuses a work tree that differs from HEAD, untracked
files included, before it builds anything; and builds a clean tree's release
in a fresh clone of HEAD, never in the work tree, whose ignored build folders
(make windows-bench's configuration, say) stay out of it. Runs on a
repository of its own holding this checkout's script and what it reads
before it builds, with a stand-in for make that notes where it was run and
stops there. Exits 77, skipped, where git is not installed (the package's
build).

    python3 tests/release/release_tree_test.py SOURCE_DIR
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SOURCE = Path(sys.argv.pop(1) if len(sys.argv) > 1 else Path(__file__).parents[2])
# What scripts/release reads before it builds: the version, twice.
FILES = ["scripts/release/release", "scripts/release/version", "CMakeLists.txt",
         "debian/changelog", ".gitignore", "README.md"]
MAKE = "#!/bin/sh\npwd >>\"$(dirname \"$0\")/made\"\nexit 3\n"


def git(*args, cwd):
    return subprocess.run(["git", "-c", "safe.directory=*", *args], cwd=cwd, check=True,
                          capture_output=True, text=True).stdout.strip()


# (what the work tree holds, how it is made in the clone)
DIFFERENCES = [
    ("an untracked file", lambda tree: (tree / "notes.txt").write_text("mine\n")),
    ("an untracked file in a tracked folder",
     lambda tree: (tree / "debian" / "extra").write_text("x\n")),
    ("a changed tracked file",
     lambda tree: (tree / "README.md").write_text((tree / "README.md").read_text() + "x\n")),
    ("a staged change", lambda tree: ((tree / "README.md").write_text("staged\n"),
                                      git("add", "README.md", cwd=tree))),
    ("a removed tracked file", lambda tree: (tree / "README.md").unlink()),
]


class ReleaseTree(unittest.TestCase):
    def setUp(self):
        self.folder = Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, self.folder)
        self.tree = self.folder / "tree"
        for name in FILES:
            (self.tree / name).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(SOURCE / name, self.tree / name)
        git("init", "--quiet", cwd=self.tree)
        git("add", ".", cwd=self.tree)
        git("-c", "user.name=test", "-c", "user.email=test@localhost", "commit", "--quiet",
            "-m", "release", cwd=self.tree)
        bin_folder = self.folder / "bin"
        bin_folder.mkdir()
        (bin_folder / "make").write_text(MAKE)
        (bin_folder / "make").chmod(0o755)
        self.made = bin_folder / "made"
        self.env = dict(os.environ, PATH=f"{bin_folder}:{os.environ['PATH']}")
        self.env.pop("RELEASE_BUILD", None)

    def release(self):
        return subprocess.run([self.tree / "scripts" / "release" / "release", "dist"],
                              cwd=self.tree,
                              env=self.env, capture_output=True, text=True)

    def test_refuses_a_tree_that_differs(self):
        for what, change in DIFFERENCES:
            with self.subTest(what):
                change(self.tree)
                run = self.release()
                git("reset", "--quiet", "--hard", cwd=self.tree)
                git("clean", "--quiet", "-d", "--force", cwd=self.tree)
                self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
                self.assertIn("differs from HEAD", run.stderr)
                self.assertFalse(self.made.exists(), "something was built")
                self.assertFalse((self.tree / "build-release").exists(), "a clone was made")

    def test_builds_in_a_clean_clone_of_head(self):
        # What an earlier make windows-bench left: ignored, and not HEAD's.
        stale = self.tree / "build-windows" / "app" / "CMakeCache.txt"
        stale.parent.mkdir(parents=True)
        stale.write_text("REGULATION_BENCH:BOOL=ON\n")
        run = self.release()
        self.assertEqual(run.returncode, 3, run.stdout + run.stderr)
        clone = self.tree / "build-release"
        self.assertEqual(self.made.read_text().splitlines(), [str(clone)])
        self.assertEqual(git("rev-parse", "HEAD", cwd=clone), git("rev-parse", "HEAD", cwd=self.tree))
        self.assertEqual(git("status", "--porcelain", "--ignored", cwd=clone), "")
        self.assertFalse((clone / "build-windows").exists())


if __name__ == "__main__":
    if shutil.which("git") is None:
        print("git is not installed")
        sys.exit(77)
    unittest.main()
