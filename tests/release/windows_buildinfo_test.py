#!/usr/bin/env python3
"""The Windows files' build record (scripts/windows/buildinfo) names every
Debian package that the toolchain is seen to use, in its installed version:
the files that the cross-compiler, the linker and windres open for a small
program, the installer compiler with its stubs, the host's Qt tools and the
zip's Python, with the libraries each of them loads. And it holds the commit,
SOURCE_DATE_EPOCH, Qt's source version and the sums of the files it is given.
It names exactly the versions installed, and the state of Debian's archive
they came from (the Date of each Release file apt fetched), which a snapshot
of the archive can supply again. Exits 77, skipped, where MinGW-w64 is not
installed or the source is no git clone (the record names its commit), once
the reading of the archive's state, which needs neither, has passed.

    python3 tests/release/windows_buildinfo_test.py SOURCE_DIR
"""

import email.utils
import hashlib
import importlib.util
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from importlib.machinery import SourceFileLoader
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


def load_buildinfo():
    path = str(SOURCE / "scripts" / "windows" / "buildinfo")
    spec = importlib.util.spec_from_loader("buildinfo", SourceFileLoader("buildinfo", path))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


RELEASE = "Origin: Debian\nCodename: {suite}\nDate: {date}\nSHA256:\n 0 1 main/Release\n"


class ArchiveState(unittest.TestCase):
    """The state of Debian's archive read from apt's lists: each suite's
    Release Date in UTC, the newest as a snapshot's time; a Release file that
    an InRelease repeats counted once; dpkg's log where the lists are gone."""

    CASES = [
        # (what, the files of the lists, dpkg's log, the suites, the newest)
        ("suites of two archives, a time zone other than UTC",
         {"deb.debian.org_debian_dists_trixie_InRelease":
              ("trixie", "Sat, 10 May 2025 09:15:23 UTC"),
          "deb.debian.org_debian-security_dists_trixie-security_InRelease":
              ("trixie-security", "Sun, 11 May 2025 01:00:00 +0200")},
         "",
         [("deb.debian.org/debian", "trixie", "2025-05-10T09:15:23Z"),
          ("deb.debian.org/debian-security", "trixie-security", "2025-05-10T23:00:00Z")],
         "20250510T230000Z"),
        ("a Release beside its InRelease, and one alone",
         {"m_debian_dists_trixie_InRelease": ("trixie", "Sat, 10 May 2025 09:15:23 UTC"),
          "m_debian_dists_trixie_Release": ("trixie", "Sat, 17 May 2025 09:15:23 UTC"),
          "m_debian_dists_trixie-updates_Release": ("trixie-updates", "Fri, 09 May 2025 20:00:00 UTC")},
         "",
         [("m/debian", "trixie", "2025-05-10T09:15:23Z"),
          ("m/debian", "trixie-updates", "2025-05-09T20:00:00Z")],
         "20250510T091523Z"),
        ("no lists: the first install in dpkg's log",
         {}, "2025-05-12 08:01:02 startup archives unpack\n2025-05-12 08:03:00 install a\n",
         [], "20250512T080102Z"),
    ]

    def test_cases(self):
        buildinfo = load_buildinfo()
        for what, releases, log, suites, newest in self.CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as folder:
                lists = Path(folder) / "lists"
                lists.mkdir()
                for name, (suite, date) in releases.items():
                    (lists / name).write_text(RELEASE.format(suite=suite, date=date))
                (lists / "m_debian_dists_trixie_main_binary-amd64_Packages").write_text("x")
                (Path(folder) / "dpkg.log").write_text(log)
                self.assertEqual(buildinfo.archive_state(lists, Path(folder) / "dpkg.log"),
                                 (sorted(suites), newest))

    def test_nothing_to_read_stops_it(self):
        buildinfo = load_buildinfo()
        with tempfile.TemporaryDirectory() as folder, self.assertRaises(SystemExit):
            buildinfo.archive_state(Path(folder), Path(folder) / "dpkg.log")


@unittest.skipUnless(shutil.which(GXX), "MinGW-w64 is not installed")
class BuildRecord(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        folder = Path(cls.folder.name)
        (folder / "qt").mkdir()
        (folder / "qt" / ".built").write_text("6.4.2+dfsg-10\n")
        (folder / "regulation-1.0.0-setup.exe").write_bytes(b"MZ installer")
        (folder / "signed").mkdir()
        (folder / "signed" / "regulation-1.0.0-setup.exe").write_bytes(b"MZ installer, signed")
        cls.record = folder / "r.buildinfo"
        subprocess.run([SOURCE / "scripts" / "windows" / "buildinfo", folder / "qt", "1.0.0",
                        cls.record, folder / "regulation-1.0.0-setup.exe",
                        "--signed", folder / "signed" / "regulation-1.0.0-setup.exe"], check=True,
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

    def test_recorded_versions_are_those_installed(self):
        recorded = re.findall(r"^(\S+) \(= ([^)]+)\),?$",
                              self.fields["Installed-Build-Depends"], re.M)
        names = [name for name, _ in recorded]
        self.assertEqual(len(names), len(set(names)), "a package named twice")
        installed = dict(line.split("\t") for line in run(
            "dpkg-query", "-W", "-f", "${binary:Package}\t${Version}\n").stdout.splitlines())
        native = run("dpkg", "--print-architecture").stdout.strip()
        for name, version in recorded:
            with self.subTest(name):
                found = installed.get(name) or installed.get(f"{name}:{native}")
                self.assertEqual(found, version)

    def test_release_and_archive_state(self):
        release = dict(line.split("=", 1) for line in
                       Path("/etc/os-release").read_text().splitlines() if "=" in line)
        self.assertEqual(self.fields["Build-Distribution"], release["VERSION_CODENAME"].strip('"'))
        # The newest Date of the Release files that apt fetched, read here
        # by other means; or, where apt's lists are gone, dpkg's first install.
        dates = [email.utils.parsedate_to_datetime(date).timestamp() for date in re.findall(
            r"^Date: (.*)$", "".join(p.read_text(errors="replace") for p in
                                     Path("/var/lib/apt/lists").glob("*InRelease")), re.M)]
        if dates:
            expected = subprocess.run(["date", "-u", "-d", f"@{int(max(dates))}", "+%Y%m%dT%H%M%SZ"],
                                      check=True, capture_output=True, text=True).stdout.strip()
            self.assertEqual(len(self.fields["Build-Archive"].splitlines()) - 1, len(dates))
        else:
            first = Path("/var/log/dpkg.log").read_text().split()[:2]
            expected = "".join(first).replace("-", "").replace(":", "")
            expected = expected[:8] + "T" + expected[8:] + "Z"
        self.assertEqual(self.fields["Build-Archive-Date"], expected)

    def test_source_and_results(self):
        commit = run("git", "rev-parse", "HEAD", cwd=SOURCE).stdout.strip()
        installer = hashlib.sha256(b"MZ installer").hexdigest()
        for field, value in [("Source-Commit", commit), ("Source-Date-Epoch", "1700000000"),
                             ("Qt-Source", "qt6-base (= 6.4.2+dfsg-10)"), ("Version", "1.0.0"),
                             ("Checksums-Sha256", f"\n{installer} 12 regulation-1.0.0-setup.exe"),
                             ("Checksums-Sha256-Signed",
                              f"\n{hashlib.sha256(b'MZ installer, signed').hexdigest()} 20 "
                              f"regulation-1.0.0-setup.exe"),
                             ("Environment", '\nSOURCE_DATE_EPOCH="1700000000"')]:
            with self.subTest(field):
                self.assertEqual(self.fields.get(field), value)


if __name__ == "__main__":
    if not shutil.which(GXX):
        # What needs no toolchain, then skipped.
        result = unittest.main(defaultTest="ArchiveState", exit=False).result
        if not result.wasSuccessful():
            sys.exit(1)
        print("MinGW-w64 is not installed: run scripts/setup/install-deps windows-app")
        sys.exit(77)
    if subprocess.run(["git", "-C", SOURCE, "rev-parse", "HEAD"], capture_output=True).returncode:
        print(f"{SOURCE} is no git clone")
        sys.exit(77)
    unittest.main()
