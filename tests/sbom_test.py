#!/usr/bin/env python3
"""The bill of materials' pieces: Qt's attribution licences as SPDX
expressions (scripts/sbom); the SPDX check (tests/spdx_check.py), which must
pass a sound document and name each fault of a broken one; and the documents
scripts/sbom writes of a small .deb and a small Windows folder made here.

    python3 tests/sbom_test.py SOURCE_DIR
"""

import copy
import hashlib
import importlib.util
import json
import os
import subprocess
import sys
import tempfile
import unittest
from importlib.machinery import SourceFileLoader
from pathlib import Path

SOURCE = Path(sys.argv.pop(1) if len(sys.argv) > 1 else Path(__file__).parent.parent)


def load(name, path):
    """A script as a module; scripts/sbom has no .py to be imported by."""
    spec = importlib.util.spec_from_loader(name, SourceFileLoader(name, str(path)))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


sbom = load("sbom", SOURCE / "scripts" / "sbom")
spdx_check = load("spdx_check", SOURCE / "tests" / "spdx_check.py")
if not spdx_check.LICENSE_LISTS.joinpath("spdx-license-ids").is_dir():
    print("SPDX's licence lists are not installed: run scripts/install-deps test")
    sys.exit(77)

SHA1 = "a" * 40
QT_PURL = "pkg:deb/debian/qt6-base@6.4.2%2Bdfsg-10?arch=source&distro=debian-12"
SOUND = {
    "spdxVersion": "SPDX-2.3",
    "dataLicense": "CC0-1.0",
    "SPDXID": "SPDXRef-DOCUMENT",
    "name": "regulation-1.0.0-windows-x64",
    "documentNamespace": "https://regulation.example.org/spdx/regulation-1.0.0-0123",
    "creationInfo": {"created": "2026-12-15T10:00:00Z", "creators": ["Tool: sbom"]},
    "packages": [
        {"SPDXID": "SPDXRef-Package-regulation", "name": "regulation", "versionInfo": "1.0.0",
         "supplier": "Organization: regulation developers", "downloadLocation": "NOASSERTION",
         "filesAnalyzed": True,
         "packageVerificationCode": {
             "packageVerificationCodeValue": hashlib.sha1(SHA1.encode()).hexdigest()},
         "licenseDeclared": "MIT", "licenseConcluded": "MIT"},
        {"SPDXID": "SPDXRef-Package-qt6-base", "name": "qt6-base",
         "versionInfo": "6.4.2+dfsg-10", "supplier": "Organization: Debian",
         "downloadLocation": "NOASSERTION", "filesAnalyzed": False,
         "licenseDeclared": "LGPL-3.0-only", "licenseConcluded": "LGPL-3.0-only",
         "externalRefs": [
             {"referenceCategory": "PACKAGE-MANAGER", "referenceType": "purl",
              "referenceLocator": QT_PURL},
             {"referenceCategory": "SECURITY", "referenceType": "cpe23Type",
              "referenceLocator": "cpe:2.3:a:qt:qt:6.4.2:*:*:*:*:*:*:*"}]},
        {"SPDXID": "SPDXRef-Package-qt-freetype", "name": "FreeType", "versionInfo": "2.12.1",
         "supplier": "Organization: The Qt Company",
         "downloadLocation": "NOASSERTION", "filesAnalyzed": False,
         "licenseDeclared": "(FTL OR GPL-2.0-only) AND LicenseRef-qt-md5",
         "licenseConcluded": "GPL-3.0-or-later WITH GCC-exception-3.1"},
    ],
    "files": [{"SPDXID": "SPDXRef-File-regulation.exe", "fileName": "./regulation.exe",
               "checksums": [{"algorithm": "SHA1", "checksumValue": SHA1}],
               "licenseConcluded": "MIT"}],
    "hasExtractedLicensingInfos": [{"licenseId": "LicenseRef-qt-md5", "name": "md5",
                                    "extractedText": "Public domain"}],
    "relationships": [
        {"spdxElementId": "SPDXRef-DOCUMENT", "relationshipType": "DESCRIBES",
         "relatedSpdxElement": "SPDXRef-Package-regulation"},
        {"spdxElementId": "SPDXRef-Package-regulation", "relationshipType": "CONTAINS",
         "relatedSpdxElement": "SPDXRef-File-regulation.exe"},
        {"spdxElementId": "SPDXRef-Package-regulation", "relationshipType": "DEPENDS_ON",
         "relatedSpdxElement": "SPDXRef-Package-qt6-base"},
        {"spdxElementId": "SPDXRef-Package-qt6-base", "relationshipType": "CONTAINS",
         "relatedSpdxElement": "SPDXRef-Package-qt-freetype"},
    ],
}
# The shape of this project's first bills: the package that holds the files
# says they were not analysed.
OLD_SHAPE = copy.deepcopy(SOUND)
OLD_SHAPE["packages"][0]["filesAnalyzed"] = False
del OLD_SHAPE["packages"][0]["packageVerificationCode"]


def broken(change):
    document = copy.deepcopy(SOUND)
    change(document)
    return document


def setitem(path, value):
    def change(document):
        target = document
        for key in path[:-1]:
            target = target[key]
        target[path[-1]] = value
    return change


FAULTS = [
    # (what is broken, the change, words of the fault it must give)
    ("another SPDX version", setitem(["spdxVersion"], "SPDX-2.2"), "not SPDX-2.3"),
    ("a namespace with a '#'", setitem(["documentNamespace"], "https://x.org/a#b"),
     "no absolute URI"),
    ("a local time", setitem(["creationInfo", "created"], "2026-12-15 10:00"), "YYYY-MM-DD"),
    ("a licence not on the list", setitem(["packages", 0, "licenseDeclared"], "Expat"),
     "Expat is not on SPDX's licence list"),
    ("an undefined reference", setitem(["files", 0, "licenseConcluded"], "LicenseRef-qt-md4"),
     "LicenseRef-qt-md4 is not defined"),
    ("an unknown exception", setitem(["packages", 0, "licenseConcluded"], "MIT WITH Foo"),
     "Foo is not on SPDX's exception list"),
    ("an operator short of a licence", setitem(["packages", 0, "licenseConcluded"], "MIT OR"),
     "ends where a licence belongs"),
    ("an unclosed bracket", setitem(["packages", 0, "licenseConcluded"], "(MIT OR Zlib"),
     "no ')'"),
    ("two licences with no operator", setitem(["packages", 0, "licenseConcluded"], "MIT Zlib"),
     "goes on after its expression"),
    ("a package with no version", lambda d: d["packages"][2].pop("versionInfo"),
     "has no versionInfo"),
    ("files held, but not analysed", lambda d: d.update(copy.deepcopy(OLD_SHAPE)),
     "its files were not analysed (filesAnalyzed false), yet it holds 1"),
    ("files held through hasFiles, but not analysed",
     lambda d: d["packages"][2].update(hasFiles=["SPDXRef-File-regulation.exe"]),
     "SPDXRef-Package-qt-freetype: its files were not analysed"),
    ("files held through CONTAINED_BY, but not analysed",
     lambda d: d["relationships"].append(
         {"spdxElementId": "SPDXRef-File-regulation.exe", "relationshipType": "CONTAINED_BY",
          "relatedSpdxElement": "SPDXRef-Package-qt6-base"}),
     "SPDXRef-Package-qt6-base: its files were not analysed"),
    ("a verification code with no analysis", setitem(["packages", 0, "filesAnalyzed"], False),
     "packageVerificationCode with files not analysed"),
    ("a verification code of other files",
     setitem(["packages", 0, "packageVerificationCode", "packageVerificationCodeValue"], SHA1),
     "is not that of its 1 files"),
    ("no supplier", lambda d: d["packages"][2].pop("supplier"),
     "SPDXRef-Package-qt-freetype names no supplier"),
    ("a supplier not asserted", setitem(["packages", 0, "supplier"], "NOASSERTION"),
     "SPDXRef-Package-regulation names no supplier"),
    ("a Debian package with no purl", lambda d: d["packages"][1].pop("externalRefs"),
     "a Debian package with no purl pkg:deb/debian/qt6-base@6.4.2+dfsg-10?"),
    ("a Debian purl without the release",
     setitem(["packages", 1, "externalRefs", 0, "referenceLocator"], QT_PURL.split("&")[0]),
     "a Debian package with no purl"),
    ("a Debian purl of another version",
     setitem(["packages", 1, "externalRefs", 0, "referenceLocator"],
             QT_PURL.replace("-10?", "-9?")),
     "a Debian package with no purl"),
    ("a purl that is none",
     setitem(["packages", 1, "externalRefs", 0, "referenceLocator"], "deb:qt6-base"),
     "purl 'deb:qt6-base' under PACKAGE-MANAGER"),
    ("a CPE short of its fields",
     setitem(["packages", 1, "externalRefs", 1, "referenceLocator"], "cpe:2.3:a:qt:qt:6.4.2"),
     "CPE 'cpe:2.3:a:qt:qt:6.4.2' under SECURITY"),
    ("a package in no relationship", lambda d: d["relationships"].pop(3),
     "SPDXRef-Package-qt-freetype takes part in no relationship"),
    ("no SHA1", setitem(["files", 0, "checksums"], [{"algorithm": "SHA256",
                                                     "checksumValue": "b" * 64}]),
     "has no SHA1"),
    ("a short checksum", setitem(["files", 0, "checksums", 0, "checksumValue"], "abc"),
     "SHA1 'abc'"),
    ("an identifier twice", setitem(["packages", 1, "SPDXID"], "SPDXRef-Package-regulation"),
     "used twice"),
    ("an identifier with a space", setitem(["files", 0, "SPDXID"], "SPDXRef-File-a b"),
     "no SPDX element identifier"),
    ("an unknown relationship", setitem(["relationships", 1, "relationshipType"], "HOLDS"),
     "relationship type 'HOLDS'"),
    ("nothing described", lambda d: d["relationships"].pop(0), "describes no package"),
]


class SpdxCheck(unittest.TestCase):
    lists = spdx_check.license_lists()

    def test_sound_document_passes(self):
        self.assertEqual(spdx_check.faults(SOUND, *self.lists), [])

    PURLS = [
        # (the Debian package's name and version, its purl, whether that names it)
        ("libstdc++6", "12.2.0-14+deb12u1",
         "pkg:deb/debian/libstdc%2B%2B6@12.2.0-14%2Bdeb12u1?arch=amd64&distro=debian-12", True),
        ("libstdc++6", "12.2.0-14+deb12u1",
         "pkg:deb/debian/libstdc++6@12.2.0-14+deb12u1?arch=amd64&distro=debian-12", True),
        ("zlib1g", "1:1.2.13.dfsg-1",
         "pkg:deb/debian/zlib1g@1:1.2.13.dfsg-1?arch=amd64&distro=debian-12", True),
        ("zlib1g", "1:1.2.13.dfsg-1", "pkg:deb/debian/zlib1g@1:1.2.13.dfsg-1?arch=amd64", False),
        ("zlib1g", "1:1.2.13.dfsg-1",
         "pkg:deb/debian/zlib1g@1.2.13.dfsg-1?arch=amd64&distro=debian-12", False),
        ("libstdc++6", "12.2.0-14+deb12u1",
         "pkg:deb/debian/libstdc6@12.2.0-14%2Bdeb12u1?arch=amd64&distro=debian-12", False),
        ("libc6", "2.36-9", "pkg:rpm/debian/libc6@2.36-9?distro=debian-12", False),
    ]

    def test_debian_purls(self):
        for name, version, purl, names_it in self.PURLS:
            package = {"SPDXID": "SPDXRef-Package-x", "name": name, "versionInfo": version,
                       "supplier": "Organization: Debian",
                       "externalRefs": [sbom.purl_ref(purl)]}
            with self.subTest(purl):
                self.assertEqual(not spdx_check.reference_faults(package), names_it)
            # And the purl scripts/sbom writes of it.
            package["externalRefs"] = [sbom.deb_purl(name, version, "amd64")]
            with self.subTest(f"scripts/sbom's of {name} {version}"):
                self.assertEqual(spdx_check.reference_faults(package), [])

    def test_verification_code_is_optional(self):
        # SPDX 2.3 made it so, for packages whose files were analysed too.
        document = broken(lambda d: d["packages"][0].pop("packageVerificationCode"))
        self.assertEqual(spdx_check.faults(document, *self.lists), [])

    def test_each_fault_is_named(self):
        for what, change, words in FAULTS:
            with self.subTest(what):
                found = spdx_check.faults(broken(change), *self.lists)
                self.assertTrue(any(words in fault for fault in found), found)


def make_deb(folder, epoch="1700000000", readme=b"Regulation\n"):
    """scripts/sbom's document of a small .deb, with a metainfo file that
    declares its own licence and a dependency on libc6, built against the
    libc6 installed here."""
    folder = Path(folder)
    root = folder / "root"
    for name, data in [("usr/bin/regulation", b"\x7fELF"),
                       ("usr/share/metainfo/org.example.regulation.metainfo.xml",
                        b"<component>\n  <metadata_license>FSFAP</metadata_license>\n"
                        b"  <project_license>MIT</project_license>\n</component>\n"),
                       ("usr/share/doc/regulation/copyright", b"Files: *\n"),
                       ("usr/share/doc/regulation/README", readme)]:
        (root / name).parent.mkdir(parents=True, exist_ok=True)
        (root / name).write_bytes(data)
    (root / "DEBIAN").mkdir()
    (root / "DEBIAN" / "control").write_text(
        "Package: regulation\nVersion: 1.0.0\nArchitecture: amd64\nMaintainer: r <r@example.org>\n"
        "Depends: libc6 (>= 2.34)\nDescription: test\n test\n")
    subprocess.run(["dpkg-deb", "--root-owner-group", "--build", root, folder / "r.deb"],
                   check=True, capture_output=True)
    libc = dpkg_query("libc6", "Version")
    (folder / "r.buildinfo").write_text(
        f"Installed-Build-Depends:\n cmake (= 3.25.1-1),\n libc6 (= {libc}),\n"
        f" zlib1g (= 1:1.2.13.dfsg-1)\nEnvironment:\n")
    out = folder / "deb.spdx.json"
    subprocess.run([SOURCE / "scripts" / "sbom", "deb", folder / "r.deb", folder / "r.buildinfo",
                    "1.0.0", out], check=True, env={**os.environ, "SOURCE_DATE_EPOCH": epoch})
    return json.loads(out.read_text()), libc


def dpkg_query(package, field):
    return subprocess.run(["dpkg-query", "-W", "-f", f"${{{field}}}", package], check=True,
                          capture_output=True, text=True).stdout


def make_windows(folder):
    """scripts/sbom's document of a small Windows folder: the program, a DLL
    of Qt's with zlib and Qt's MD5 code in it, and a licence's text."""
    folder = Path(folder)
    qt = folder / "qt"
    for name, text in [
            (".built", "6.4.2+dfsg-10\n"),
            ("attribution/sources/Qt6Core.dll.txt",
             "src/3rdparty/zlib/src/adler32.c src/3rdparty/md5/md5.cpp src/corelib/global.cpp\n"),
            ("attribution/src/3rdparty/zlib/qt_attribution.json",
             '{"Id": "zlib", "Name": "zlib", "Version": "1.2.13", "LicenseId": "Zlib",'
             ' "Copyright": "(C) 1995-2022 Jean-loup Gailly and Mark Adler"}'),
            ("attribution/src/3rdparty/md5/qt_attribution.json",
             '{"Id": "md5", "Name": "MD5", "License": "Public Domain"}'),
            ("attribution/src/3rdparty/pcre2/qt_attribution.json",
             '{"Id": "pcre2", "Name": "PCRE2", "Version": "10.40", "LicenseId": "BSD-3-Clause"}')]:
        (qt / name).parent.mkdir(parents=True, exist_ok=True)
        (qt / name).write_text(text)
    app = folder / "app"
    for name, data in [("regulation.exe", b"MZ program"), ("Qt6Core.dll", b"MZ qt"),
                       ("licenses/LGPL-3.0-only.txt", b"GNU LESSER GENERAL PUBLIC LICENSE")]:
        (app / name).parent.mkdir(parents=True, exist_ok=True)
        (app / name).write_bytes(data)
    out = folder / "windows.spdx.json"
    subprocess.run([SOURCE / "scripts" / "sbom", "windows", app, qt, "1.0.0", out], check=True,
                   env={**os.environ, "SOURCE_DATE_EPOCH": "1700000000"})
    return json.loads(out.read_text())


def element(document, ident):
    return next(e for e in document["packages"] + document["files"] if e["SPDXID"] == ident)


def locators(package):
    return [ref["referenceLocator"] for ref in package.get("externalRefs", [])]


class Documents(unittest.TestCase):
    """What scripts/sbom writes: sound to our check, with the licences
    concluded from the files, and what scanners match the packages by."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.deb, cls.libc = make_deb(Path(cls.folder.name) / "deb")
        cls.windows = make_windows(Path(cls.folder.name) / "windows")

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_documents_pass_the_check(self):
        for name, document in [("deb", self.deb), ("windows", self.windows)]:
            with self.subTest(name):
                self.assertEqual(spdx_check.faults(document, *SpdxCheck.lists), [])

    def test_program_holds_its_analysed_files(self):
        for name, document, count in [("deb", self.deb, 4), ("windows", self.windows, 3)]:
            with self.subTest(name):
                program = element(document, "SPDXRef-Package-regulation")
                self.assertTrue(program["filesAnalyzed"])
                held = [r["relatedSpdxElement"] for r in document["relationships"]
                        if r["spdxElementId"] == program["SPDXID"]
                        and r["relationshipType"] == "CONTAINS"]
                self.assertEqual(sorted(held), sorted(f["SPDXID"] for f in document["files"]))
                self.assertEqual(len(held), count)
                others = [p for p in document["packages"] if p is not program]
                self.assertTrue(others)
                self.assertFalse(any(p["filesAnalyzed"] for p in others))

    def test_licences_concluded_from_the_files(self):
        metainfo = element(self.deb, "SPDXRef-File-usr-share-metainfo-org.example.regulation."
                                     "metainfo.xml")
        self.assertEqual(metainfo["licenseConcluded"], "FSFAP")
        self.assertEqual(metainfo["licenseInfoInFiles"], ["FSFAP"])
        self.assertEqual(element(self.deb, "SPDXRef-File-usr-bin-regulation")["licenseConcluded"],
                         "MIT")
        self.assertEqual(element(self.deb, "SPDXRef-Package-regulation")["licenseConcluded"],
                         "MIT AND FSFAP")
        dll = element(self.windows, "SPDXRef-File-Qt6Core.dll")["licenseConcluded"]
        self.assertEqual(set(dll.split(" AND ")),
                         {f"({sbom.QT_LICENSE})", "Zlib", "LicenseRef-qt-md5"})
        program = element(self.windows, "SPDXRef-Package-regulation")
        self.assertEqual(program["licenseDeclared"], "MIT")
        self.assertEqual(set(program["licenseConcluded"].split(" AND ")),
                         {"MIT"} | set(dll.split(" AND ")))

    def test_packages_carry_what_scanners_match(self):
        release = dict(line.split("=", 1) for line in
                       Path("/etc/os-release").read_text().splitlines() if "=" in line)
        distro = f"debian-{release['VERSION_ID'].strip(chr(34))}"
        libc = element(self.deb, "SPDXRef-Package-libc6")
        self.assertEqual(libc["supplier"], "Organization: Debian")
        self.assertEqual(locators(libc), [
            f"pkg:deb/debian/libc6@{self.libc.replace('+', '%2B')}"
            f"?arch={dpkg_query('libc6', 'Architecture')}&distro={distro}"])
        qt = element(self.windows, "SPDXRef-Package-qt6-base")
        self.assertEqual(locators(qt), [
            f"pkg:deb/debian/qt6-base@6.4.2%2Bdfsg-10?arch=source&distro={distro}",
            "pkg:github/qt/qtbase@v6.4.2", "cpe:2.3:a:qt:qt:6.4.2:*:*:*:*:*:*:*"])
        zlib = element(self.windows, "SPDXRef-Package-qt-zlib")
        self.assertEqual(locators(zlib), ["pkg:github/madler/zlib@v1.2.13",
                                          "cpe:2.3:a:zlib:zlib:1.2.13:*:*:*:*:*:*:*"])
        # A part that no database knows, and one that is not in the DLL.
        self.assertEqual(locators(element(self.windows, "SPDXRef-Package-qt-md5")), [])
        self.assertNotIn("SPDXRef-Package-qt-pcre2",
                         [p["SPDXID"] for p in self.windows["packages"]])

    def test_name_space_covers_the_whole_document(self):
        # The same .deb again, at another time, and another .deb at the same time.
        with tempfile.TemporaryDirectory() as folder:
            again, _ = make_deb(Path(folder) / "again")
            later, _ = make_deb(Path(folder) / "later", epoch="1700000001")
            other, _ = make_deb(Path(folder) / "other", readme=b"Regulation!\n")
        self.assertEqual(again, self.deb)
        spaces = {d["documentNamespace"] for d in (self.deb, later, other)}
        self.assertEqual(len(spaces), 3)


class AttributionLicences(unittest.TestCase):
    CASES = [
        # (Qt's LicenseId, the SPDX expression; None where it is none)
        ("MIT", "MIT"),
        ("FTL or GPL-2.0", "FTL OR GPL-2.0-only"),
        ("GPL-2.0 WITH Linux-syscall-note", "GPL-2.0-only WITH Linux-syscall-note"),
        ("(MIT OR Apache-2.0) AND Zlib", "(MIT OR Apache-2.0) AND Zlib"),
        ("BSD 3-Clause License", None),
        ("urn:dje:license:bitstream", None),
        ("MIT OR", None),
        ("", None),
        (None, None),
    ]

    def test_expressions(self):
        for given, expected in self.CASES:
            with self.subTest(given):
                self.assertEqual(sbom.license_expression(given), expected)

    def test_expressions_pass_the_check(self):
        for given, expected in self.CASES:
            if expected:
                with self.subTest(given):
                    self.assertEqual(spdx_check.expression_faults(expected, *SpdxCheck.lists,
                                                                  set()), [])


if __name__ == "__main__":
    unittest.main()
