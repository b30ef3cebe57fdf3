#!/usr/bin/env python3
"""The Windows files' build record (scripts/windows/buildinfo) names every
Debian package that the toolchain is seen to use, in its installed version:
the files that the cross-compiler, the linker and windres open for a small
program, the installer compiler with its stubs, the host's Qt tools and the
zip's Python, with the libraries each of them loads. And it holds the commit,
SOURCE_DATE_EPOCH, Qt's source version and the sums of the files it is given.
Exits 77, skipped, where MinGW-w64 is not installed or the source is no
git clone (the record names its commit).

    python3 tests/release/windows_buildinfo_test.py SOURCE_DIR
"""

import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SOURCE = Path(sys.argv.pop(1) if len(sys.argv) > 1 else Path(__file__).parents[2]).resolve()
GXX = "x86_64-w64-mingw32-g++-posix"
PATH = re.compile(r"/(?:usr|lib|lib64|bin)/[^\s:'\"()`]+")


def run(*command, cwd=None):
    return subprocess.run(command, check=True, capture_output=True, text=True, cwd=cwd)


def files_used(folder):
    """The files under /usr that the toolchain is seen to use, by its own
    account: the compiler's -v, the headers of -H, the linker's --trace,
    windres's -v; the stubs that the installer is made of; and the
    libraries that each program loads."""
    folder = Path(folder)
    (folder / "main.cpp").write_text(
        "#include <windows.h>\n#include <string>\n"
        "int main() { std::string text = \"x\"; return MessageBoxA(nullptr, text.c_str(), \"\", 0); }\n")
    (folder / "main.rc").write_text('1 VERSIONINFO\nBEGIN\nEND\n')
    seen = ""
    for command in ([GXX, "-v", "-H", "-Wl,--trace", "main.cpp", "-o", "main.exe"],
                    ["x86_64-w64-mingw32-windres", "-v", "main.rc", "-o", "main.o"]):
        done = run(*command, cwd=folder)
        # The compiler's configure options name programs it does not run.
        seen += re.sub(r"^Configured with:.*$", "", done.stdout + done.stderr, flags=re.M)
    # windres runs the preprocessor it names by its name on PATH.
    preprocessor = re.search(r"Using `(\S+)", seen).group(1)
    programs = [shutil.which(GXX), shutil.which(preprocessor), shutil.which("makensis"), "/usr/bin/python3",
                "/usr/lib/qt6/libexec/moc", "/usr/lib/qt6/libexec/rcc",
                "/usr/lib/qt6/libexec/uic", shutil.which("cmake")]
    for program in programs:
        seen += f" {program} " + run("ldd", program).stdout
    paths = {os.path.realpath(p) for p in PATH.findall(seen)} | {
        str(p) for p in Path("/usr/share/nsis/Stubs").iterdir()}
    return {p for p in paths if os.path.isfile(p)}


def owners(paths):
    """The installed package of each path; a path no package holds maps to None."""
    done = subprocess.run(["dpkg-query", "-S", *sorted(paths)], capture_output=True, text=True)
    found = {}
    for line in done.stdout.splitlines():
        packages, _, path = line.partition(": ")
        found[path] = packages.split(", ")[0]
    # dpkg knows some files by the name before /usr was merged.
    for path in paths - found.keys():
        merged = re.sub(r"^/usr/", "/", path)
        again = subprocess.run(["dpkg-query", "-S", merged], capture_output=True, text=True)
        found[path] = again.stdout.partition(": ")[0].split(", ")[0] or None
    return found


def fields(text):
    """A deb822 paragraph: each field's value, continuation lines joined."""
    record, name = {}, None
    for line in text.splitlines():
        if line.startswith(" ") and name:
            record[name] += "\n" + line.strip()
        else:
            name, _, value = line.partition(":")
            record[name] = value.strip()
    return record


@unittest.skipUnless(shutil.which(GXX), "MinGW-w64 is not installed")
class BuildRecord(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        folder = Path(cls.folder.name)
        (folder / "qt").mkdir()
        (folder / "qt" / ".built").write_text("6.4.2+dfsg-10\n")
        (folder / "regulation-1.0.0-setup.exe").write_bytes(b"MZ installer")
        cls.record = folder / "r.buildinfo"
        subprocess.run([SOURCE / "scripts" / "windows" / "buildinfo", folder / "qt", "1.0.0",
                        cls.record, folder / "regulation-1.0.0-setup.exe"], check=True,
                       cwd=SOURCE, env={**os.environ, "SOURCE_DATE_EPOCH": "1700000000"})
        cls.fields = fields(cls.record.read_text())
        cls.used = owners(files_used(folder))

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_every_package_the_toolchain_uses_is_recorded(self):
        recorded = dict(re.findall(r"^(\S+) \(= ([^)]+)\),?$",
                                   self.fields["Installed-Build-Depends"], re.M))
        native = run("dpkg", "--print-architecture").stdout.strip()
        self.assertGreater(len(set(self.used.values())), 10)
        unowned = sorted(path for path, package in self.used.items() if package is None)
        self.assertEqual(unowned, [], "files of no package")
        # One of the files each package holds, to say why it belongs.
        held = {package: path for path, package in sorted(self.used.items(), reverse=True)}
        for package, path in sorted(held.items()):
            with self.subTest(package):
                name = package.removesuffix(f":{native}")
                installed = run("dpkg-query", "-W", "-f", "${Version}", package).stdout
                self.assertEqual(recorded.get(name), installed, f"{name}, which holds {path}")

    def test_source_and_results(self):
        commit = run("git", "rev-parse", "HEAD", cwd=SOURCE).stdout.strip()
        installer = hashlib.sha256(b"MZ installer").hexdigest()
        for field, value in [("Source-Commit", commit), ("Source-Date-Epoch", "1700000000"),
                             ("Qt-Source", "qt6-base (= 6.4.2+dfsg-10)"), ("Version", "1.0.0"),
                             ("Checksums-Sha256", f"\n{installer} 12 regulation-1.0.0-setup.exe"),
                             ("Environment", '\nSOURCE_DATE_EPOCH="1700000000"')]:
            with self.subTest(field):
                self.assertEqual(self.fields.get(field), value)


if __name__ == "__main__":
    if not shutil.which(GXX):
        print("MinGW-w64 is not installed: run scripts/setup/install-deps windows-app")
        sys.exit(77)
    if subprocess.run(["git", "-C", SOURCE, "rev-parse", "HEAD"], capture_output=True).returncode:
        print(f"{SOURCE} is no git clone")
        sys.exit(77)
    unittest.main()
