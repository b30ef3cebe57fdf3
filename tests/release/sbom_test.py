#!/usr/bin/env python3
"""The bill of materials' pieces: the SPDX check (scripts/release/spdx_check.py), which
must pass a sound document and name each fault of a broken one; the
documents scripts/release/sbom-debian and sbom-windows write of a small .deb
and of a small Windows folder made here, with Qt's packages taken from a
small document of Qt's build in SPDX's tag:value form; the licences that
the folder ships; and the reading of that form.

    python3 tests/release/sbom_test.py SOURCE_DIR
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

SOURCE = Path(sys.argv.pop(1) if len(sys.argv) > 1 else Path(__file__).parents[2])


def load(name, path):
    """A script as a module; scripts/release/sbom-* have no .py to be imported by."""
    spec = importlib.util.spec_from_loader(name, SourceFileLoader(name, str(path)))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


SBOM_WINDOWS = SOURCE / "scripts" / "release" / "sbom-windows"
SBOM_DEBIAN = SOURCE / "scripts" / "release" / "sbom-debian"
# The Windows one, with what it takes of the module the two share.
sbom = load("sbom_windows", SBOM_WINDOWS)
spdx_check = load("spdx_check", SOURCE / "scripts" / "release" / "spdx_check.py")
if not spdx_check.LICENSE_LISTS.joinpath("spdx-license-ids").is_dir():
    print("SPDX's licence lists are not installed: run scripts/setup/install-deps test")
    sys.exit(77)
if not Path(sbom.NSIS_STUB).is_file():
    print("NSIS, whose stub heads the installer, is not installed: run scripts/setup/install-deps test")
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
         "licenseDeclared": "MIT", "licenseConcluded": "MIT",
         "externalRefs": [{"referenceCategory": "PACKAGE-MANAGER", "referenceType": "purl",
                           "referenceLocator": "pkg:generic/regulation@1.0.0"}]},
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
         "licenseConcluded": "GPL-3.0-or-later WITH GCC-exception-3.1",
         "externalRefs": [{"referenceCategory": "SECURITY", "referenceType": "cpe23Type",
                           "referenceLocator": "cpe:2.3:a:freetype:freetype:2.12.1:*:*:*:*:*:*:*"}]},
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


def no_identifier(reason, kind="OTHER"):
    return {"annotationType": kind, "annotator": "Tool: sbom",
            "annotationDate": "2026-12-15T10:00:00Z", "comment": f"No purl or CPE: {reason}"}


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
    ("a package with no purl or CPE", lambda d: d["packages"][2].pop("externalRefs"),
     "SPDXRef-Package-qt-freetype carries no purl or CPE"),
    ("a package whose only purl is no purl",
     setitem(["packages", 0, "externalRefs", 0, "referenceType"], "url"),
     "SPDXRef-Package-regulation carries no purl or CPE"),
    ("a reason for no purl that gives none",
     lambda d: d["packages"][2].update(externalRefs=[], annotations=[no_identifier("  ")]),
     "SPDXRef-Package-qt-freetype carries no purl or CPE"),
    ("a reason for no purl in a review",
     lambda d: d["packages"][2].update(externalRefs=[], annotations=[
         no_identifier("none is known", "REVIEW")]),
     "SPDXRef-Package-qt-freetype carries no purl or CPE"),
    ("a relationship to nothing", setitem(["relationships", 3, "relatedSpdxElement"],
                                          "SPDXRef-Package-qt-gone"),
     "'SPDXRef-Package-qt-gone' is no element of the document"),
    ("a relationship from nothing", setitem(["relationships", 2, "spdxElementId"],
                                            "SPDXRef-Package-gone"),
     "'SPDXRef-Package-gone' is no element of the document"),
    ("a relationship from NOASSERTION", setitem(["relationships", 2, "spdxElementId"],
                                                "NOASSERTION"),
     "'NOASSERTION' is no element of the document"),
    ("a relationship into a document not referred to",
     setitem(["relationships", 3, "relatedSpdxElement"], "DocumentRef-qt:SPDXRef-Package-a"),
     "'DocumentRef-qt:SPDXRef-Package-a' is no element"),
    ("described, but not there", setitem(["documentDescribes"], ["SPDXRef-Package-gone"]),
     "documentDescribes 'SPDXRef-Package-gone'"),
]
# Changes that leave the document sound.
SOUND_VARIANTS = [
    ("a package with a CPE and no purl", lambda d: None),
    ("a package with no purl or CPE, and why",
     lambda d: d["packages"][2].update(externalRefs=[], annotations=[
         no_identifier("no package manager or database knows it")])),
    ("a licence newer than Debian's list", setitem(["packages", 2, "licenseConcluded"],
                                                   "Unicode-3.0 AND MIT")),
    ("a relationship to NONE", setitem(["relationships", 2, "relatedSpdxElement"], "NONE")),
    ("a relationship into a document referred to",
     lambda d: d.update(
         externalDocumentRefs=[{"externalDocumentId": "DocumentRef-qt",
                                "spdxDocument": "https://qt.io/spdxdocs/qtbase-6.8.2",
                                "checksum": {"algorithm": "SHA1", "checksumValue": SHA1}}],
         relationships=d["relationships"] + [
             {"spdxElementId": "SPDXRef-Package-qt-freetype", "relationshipType": "DEPENDS_ON",
              "relatedSpdxElement": "DocumentRef-qt:SPDXRef-Package-qtbase"}])),
    # SPDX 2.3 made the verification code optional, for packages whose
    # files were analysed too.
    ("no verification code", lambda d: d["packages"][0].pop("packageVerificationCode")),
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
            # And the purl the bills write of it.
            package["externalRefs"] = [sbom.deb_purl(name, version, "amd64")]
            with self.subTest(f"the bills' of {name} {version}"):
                self.assertEqual(spdx_check.reference_faults(package), [])

    def test_sound_variants_pass(self):
        for what, change in SOUND_VARIANTS:
            with self.subTest(what):
                self.assertEqual(spdx_check.faults(broken(change), *self.lists), [])

    def test_each_fault_is_named(self):
        for what, change, words in FAULTS:
            with self.subTest(what):
                found = spdx_check.faults(broken(change), *self.lists)
                self.assertTrue(any(words in fault for fault in found), found)


def make_deb(folder, epoch="1700000000", readme=b"Regulation\n"):
    """scripts/release/sbom-debian's document of a small .deb, with a metainfo file that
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
    # The same bytes from the same files: the document names the .deb's sums.
    for path in root.rglob("*"):
        os.utime(path, (1700000000, 1700000000))
    subprocess.run(["dpkg-deb", "--root-owner-group", "-Zxz", "--build", root, folder / "r.deb"],
                   check=True, capture_output=True,
                   env={**os.environ, "SOURCE_DATE_EPOCH": "1700000000"})
    libc = dpkg_query("libc6", "Version")
    (folder / "r.buildinfo").write_text(
        f"Installed-Build-Depends:\n cmake (= 3.25.1-1),\n libc6 (= {libc}),\n"
        f" zlib1g (= 1:1.2.13.dfsg-1)\nEnvironment:\n")
    out = folder / "deb.spdx.json"
    subprocess.run([SBOM_DEBIAN, folder / "r.deb", folder / "r.buildinfo", "1.0.0", out],
                   check=True, env={**os.environ, "SOURCE_DATE_EPOCH": epoch})
    return json.loads(out.read_text()), libc


def dpkg_query(package, field):
    return subprocess.run(["dpkg-query", "-W", "-f", f"${{{field}}}", package], check=True,
                          capture_output=True, text=True).stdout


QT = "SPDXRef-Package-qtbase"
CORE = "SPDXRef-Package-qtbase-qt-module-Core"
ZLIB = "SPDXRef-Package-qtbase-qt-bundled-3rdparty-module-BundledZLIB"
SHA1_CODE = "SPDXRef-Package-qtbase-qt-3rdparty-sources-Core-Attribution-sha1"
ATOMIC = "SPDXRef-Package-qtbase-system-3rdparty-WrapAtomic"
TEST = "SPDXRef-Package-qtbase-qt-module-Test"
CATCH2 = "SPDXRef-Package-qtbase-qt-3rdparty-sources-Test-Attribution-catch2"
WINDOWS = "SPDXRef-Package-qtbase-qt-plugin-QWindowsIntegrationPlugin"
WINDOWS_PART = "SPDXRef-Package-qtbase-qt-3rdparty-sources-Windows-Attribution-helper"
COMPILER = "SPDXRef-compiler"
# The folder's Qt DLLs: Qt's Core as the install stripped it, so no longer of
# the checksum Qt's document gives; the windows plugin as Qt installed it.
CORE_DLL = b"MZ Qt Core, stripped"
WINDOWS_DLL = b"MZ Qt's windows platform"
QT_CORE_SHA1 = "c" * 40
ZIP = b"PK zip of the folder"
INSTALLER = b"MZ installer of the folder"

# A small document of Qt's build, in the form and with the fields that Qt's
# build writes, with the values that differ from one build to the next as
# fields to fill in: its time, the install prefix and the build folder, the
# files it installed that do not ship (and so the verification code).
QT_HEAD = """\
SPDXVersion: SPDX-2.3
DataLicense: CC0-1.0
SPDXID: SPDXRef-DOCUMENT
DocumentName: qtbase-6.8.2
DocumentNamespace: https://qt.io/spdxdocs/qtbase-6.8.2
Creator: Organization: TheQtCompany
Creator: Tool: Qt Build System
CreatorComment: <text>This SPDX document was created from CMake 3.31.6, using the qt
build system from https://code.qt.io/cgit/qt/qtbase.git/tree/cmake/QtPublicSbomHelpers.cmake</text>
Created: {time}

PackageName: GNU
SPDXID: SPDXRef-compiler
PackageVersion: 14.0.0
PackageDownloadLocation: NOASSERTION
PackageLicenseConcluded: NOASSERTION
PackageLicenseDeclared: NOASSERTION
PackageCopyrightText: NOASSERTION
PackageSupplier: Organization: Anonymous
FilesAnalyzed: false
Relationship: SPDXRef-compiler BUILD_DEPENDENCY_OF SPDXRef-Package-qtbase
RelationshipComment: <text>SPDXRef-Package-qtbase is built by compiler GNU version 14.0.0</text>

PackageName: qtbase
SPDXID: SPDXRef-Package-qtbase
ExternalRef: SECURITY cpe23Type cpe:2.3:a:qt:qt:6.8.2:*:*:*:*:*:*:*
ExternalRef: PACKAGE-MANAGER purl pkg:generic/TheQtCompany/qtbase@6.8.2
PackageVersion: 6.8.2
PackageSupplier: Organization: TheQtCompany
PackageDownloadLocation: git://code.qt.io/qt/qtbase.git
PackageLicenseConcluded: NOASSERTION
PackageLicenseDeclared: NOASSERTION
PackageCopyrightText: Copyright (C) The Qt Company Ltd. and other contributors.
PackageHomePage: https://qt.io
PackageComment: <text>Built by CMake 3.31.6 with Release configuration for Windows (AMD64)
qtbase was configured with:
    qt6/configure -prefix {prefix} -release -- -DCMAKE_TOOLCHAIN_FILE={build}/mingw.cmake
</text>
PackageVerificationCode: {code}
BuiltDate: {time}
Relationship: SPDXRef-DOCUMENT DESCRIBES SPDXRef-Package-qtbase
"""
QT_PARTS = [
    """\
PackageName: Core
SPDXID: SPDXRef-Package-qtbase-qt-module-Core
PackageDownloadLocation: git://code.qt.io/qt/qtbase.git
PackageVersion: 6.8.2
PackageSupplier: Organization: TheQtCompany
PackageLicenseConcluded: LicenseRef-Qt-Commercial OR LGPL-3.0-only OR GPL-2.0-only
PackageLicenseDeclared: LicenseRef-Qt-Commercial OR LGPL-3.0-only OR GPL-2.0-only
ExternalRef: PACKAGE-MANAGER purl pkg:github/qt/qtbase?library_name=Core#src/corelib
FilesAnalyzed: true
PackageCopyrightText: <text>Copyright (C) The Qt Company Ltd. and other contributors.</text>
PrimaryPackagePurpose: LIBRARY
ExternalRef: SECURITY cpe23Type cpe:2.3:a:qt:qtbase:6.8.2:*:*:*:*:*:*:*
Relationship: SPDXRef-Package-qtbase-qt-module-Core DEPENDS_ON SPDXRef-Package-qtbase-qt-bundled-3rdparty-module-BundledZLIB
Relationship: SPDXRef-Package-qtbase-qt-module-Core DEPENDS_ON SPDXRef-Package-qtbase-system-3rdparty-WrapAtomic
Relationship: SPDXRef-Package-qtbase-qt-module-Core DEPENDS_ON SPDXRef-Package-qtbase-qt-3rdparty-sources-Core-Attribution-sha1
Relationship: SPDXRef-Package-qtbase CONTAINS SPDXRef-Package-qtbase-qt-module-Core

FileName: ./bin/Qt6Core.dll
SPDXID: SPDXRef-PackagedFile-qt-module-Core
FileType: BINARY
FileChecksum: SHA1: {core}
LicenseConcluded: LicenseRef-Qt-Commercial OR LGPL-3.0-only OR GPL-2.0-only
FileCopyrightText: <text>Copyright (C) The Qt Company Ltd. and other contributors.</text>
LicenseInfoInFile: NOASSERTION
Relationship: SPDXRef-Package-qtbase-qt-module-Core CONTAINS SPDXRef-PackagedFile-qt-module-Core
Relationship: SPDXRef-PackagedFile-qt-module-Core GENERATED_FROM NOASSERTION
RelationshipComment: {build}/src/corelib/Core_resource.rc

FileName: ./lib/libQt6Core.a
SPDXID: SPDXRef-PackagedFile-qt-module-Core-ImportLibrary
FileType: BINARY
FileChecksum: SHA1: {library}
LicenseConcluded: LicenseRef-Qt-Commercial OR LGPL-3.0-only OR GPL-2.0-only
FileCopyrightText: NOASSERTION
LicenseInfoInFile: NOASSERTION
Relationship: SPDXRef-Package-qtbase-qt-module-Core CONTAINS SPDXRef-PackagedFile-qt-module-Core-ImportLibrary
""",
    """\
PackageName: BundledZLIB
SPDXID: SPDXRef-Package-qtbase-qt-bundled-3rdparty-module-BundledZLIB
PackageDownloadLocation: https://github.com/madler/zlib/releases/download/v1.3.1/zlib-1.3.1.tar.gz
PackageVersion: 1.3.1
PackageSupplier: Organization: TheQtCompany
PackageLicenseConcluded: Zlib
PackageLicenseDeclared: NOASSERTION
ExternalRef: PACKAGE-MANAGER purl pkg:github/madler/zlib@v1.3.1
FilesAnalyzed: true
PackageCopyrightText: <text>(C) 1995-2024 Jean-loup Gailly and Mark Adler</text>
PrimaryPackagePurpose: LIBRARY
PackageComment: <text>
    Name: Data Compression Library (zlib)
    Information extracted from:
     /src_dir/qtbase/src/3rdparty/zlib/qt_attribution.json
</text>
ExternalRef: SECURITY cpe23Type cpe:2.3:a:zlib:zlib:1.3.1:*:*:*:*:*:*:*
Relationship: SPDXRef-Package-qtbase CONTAINS SPDXRef-Package-qtbase-qt-bundled-3rdparty-module-BundledZLIB
""",
    # A part of Qt's source of which Qt names no supplier and no identifier.
    """\
PackageName: Core_Attribution_sha1
SPDXID: SPDXRef-Package-qtbase-qt-3rdparty-sources-Core-Attribution-sha1
PackageDownloadLocation: NOASSERTION
PackageVersion: unknown
PackageLicenseConcluded: LicenseRef-SHA1-Public-Domain
PackageLicenseDeclared: NOASSERTION
FilesAnalyzed: true
PackageCopyrightText: <text>Copyright (C) Dominik Reichl</text>
Relationship: SPDXRef-Package-qtbase CONTAINS SPDXRef-Package-qtbase-qt-3rdparty-sources-Core-Attribution-sha1
""",
    """\
PackageName: WrapAtomic
SPDXID: SPDXRef-Package-qtbase-system-3rdparty-WrapAtomic
PackageDownloadLocation: NOASSERTION
PackageVersion: unknown
PackageSupplier: Person: Anonymous
PackageLicenseConcluded: NOASSERTION
PackageLicenseDeclared: NOASSERTION
FilesAnalyzed: true
PackageCopyrightText: NOASSERTION
Relationship: SPDXRef-Package-qtbase CONTAINS SPDXRef-Package-qtbase-system-3rdparty-WrapAtomic
""",
    # Qt Test, which does not ship, and a part that only it holds.
    """\
PackageName: Test
SPDXID: SPDXRef-Package-qtbase-qt-module-Test
PackageDownloadLocation: git://code.qt.io/qt/qtbase.git
PackageVersion: 6.8.2
PackageSupplier: Organization: TheQtCompany
PackageLicenseConcluded: LicenseRef-Qt-Commercial OR LGPL-3.0-only OR GPL-2.0-only
PackageLicenseDeclared: LicenseRef-Qt-Commercial OR LGPL-3.0-only OR GPL-2.0-only
ExternalRef: PACKAGE-MANAGER purl pkg:github/qt/qtbase?library_name=Test#src/testlib
FilesAnalyzed: true
PackageCopyrightText: NOASSERTION
Relationship: SPDXRef-Package-qtbase-qt-module-Test DEPENDS_ON SPDXRef-Package-qtbase-qt-module-Core
Relationship: SPDXRef-Package-qtbase-qt-module-Test DEPENDS_ON SPDXRef-Package-qtbase-qt-3rdparty-sources-Test-Attribution-catch2
Relationship: SPDXRef-Package-qtbase CONTAINS SPDXRef-Package-qtbase-qt-module-Test

FileName: ./bin/Qt6Test.dll
SPDXID: SPDXRef-PackagedFile-qt-module-Test
FileType: BINARY
FileChecksum: SHA1: {test}
LicenseConcluded: LicenseRef-Qt-Commercial OR LGPL-3.0-only OR GPL-2.0-only
FileCopyrightText: NOASSERTION
LicenseInfoInFile: NOASSERTION
Relationship: SPDXRef-Package-qtbase-qt-module-Test CONTAINS SPDXRef-PackagedFile-qt-module-Test
""",
    """\
PackageName: Test_Attribution_catch2
SPDXID: SPDXRef-Package-qtbase-qt-3rdparty-sources-Test-Attribution-catch2
PackageDownloadLocation: NOASSERTION
PackageVersion: 3.4.0
PackageSupplier: Organization: TheQtCompany
PackageLicenseConcluded: BSL-1.0 AND LicenseRef-Catch2-Notice
PackageLicenseDeclared: NOASSERTION
ExternalRef: PACKAGE-MANAGER purl pkg:github/catchorg/catch2@v3.4.0
FilesAnalyzed: true
PackageCopyrightText: NOASSERTION
Relationship: SPDXRef-Package-qtbase CONTAINS SPDXRef-Package-qtbase-qt-3rdparty-sources-Test-Attribution-catch2
""",
    # The windows plugin: Qt Core's DLL, and a part of its own, of a
    # supplier Qt does not know.
    """\
PackageName: QWindowsIntegrationPlugin
SPDXID: SPDXRef-Package-qtbase-qt-plugin-QWindowsIntegrationPlugin
PackageDownloadLocation: git://code.qt.io/qt/qtbase.git
PackageVersion: 6.8.2
PackageSupplier: Organization: TheQtCompany
PackageLicenseConcluded: LicenseRef-Qt-Commercial OR LGPL-3.0-only OR GPL-2.0-only
PackageLicenseDeclared: LicenseRef-Qt-Commercial OR LGPL-3.0-only OR GPL-2.0-only
ExternalRef: PACKAGE-MANAGER purl pkg:github/qt/qtbase?library_name=QWindowsIntegrationPlugin
FilesAnalyzed: true
PackageCopyrightText: NOASSERTION
Relationship: SPDXRef-Package-qtbase-qt-plugin-QWindowsIntegrationPlugin DEPENDS_ON SPDXRef-Package-qtbase-qt-module-Core
Relationship: SPDXRef-Package-qtbase-qt-plugin-QWindowsIntegrationPlugin DEPENDS_ON SPDXRef-Package-qtbase-qt-3rdparty-sources-Windows-Attribution-helper
Relationship: SPDXRef-Package-qtbase CONTAINS SPDXRef-Package-qtbase-qt-plugin-QWindowsIntegrationPlugin

FileName: ./plugins/platforms/qwindows.dll
SPDXID: SPDXRef-PackagedFile-qt-plugin-QWindowsIntegrationPlugin
FileType: BINARY
FileChecksum: SHA1: {windows}
LicenseConcluded: LicenseRef-Qt-Commercial OR LGPL-3.0-only OR GPL-2.0-only
FileCopyrightText: NOASSERTION
LicenseInfoInFile: NOASSERTION
Relationship: SPDXRef-Package-qtbase-qt-plugin-QWindowsIntegrationPlugin CONTAINS SPDXRef-PackagedFile-qt-plugin-QWindowsIntegrationPlugin
Relationship: SPDXRef-PackagedFile-qt-plugin-QWindowsIntegrationPlugin GENERATED_FROM NOASSERTION
RelationshipComment: /src_dir/qtbase/src/plugins/platforms/windows/main.cpp
""",
    """\
PackageName: Windows_Attribution_helper
SPDXID: SPDXRef-Package-qtbase-qt-3rdparty-sources-Windows-Attribution-helper
PackageDownloadLocation: NOASSERTION
PackageVersion: 1.0
PackageSupplier: Person: Anonymous
PackageLicenseConcluded: MIT
PackageLicenseDeclared: NOASSERTION
ExternalRef: PACKAGE-MANAGER purl pkg:github/qt/qtbase?library_name=Windows_Attribution_helper
FilesAnalyzed: true
PackageCopyrightText: NOASSERTION
Relationship: SPDXRef-Package-qtbase CONTAINS SPDXRef-Package-qtbase-qt-3rdparty-sources-Windows-Attribution-helper
""",
]
QT_LICENSES = """\
LicenseID: LicenseRef-Catch2-Notice
ExtractedText: <text>Catch2's notice</text>

LicenseID: LicenseRef-Qt-Commercial
ExtractedText: <text>Licensees holding valid commercial Qt licenses may use this software in
accordance with the terms contained in a written agreement.
</text>

LicenseID: LicenseRef-SHA1-Public-Domain
ExtractedText: <text>100% free public domain implementation of the SHA-1 algorithm
Web: http://www.dominik-reichl.de/
</text>
"""
# One build of Qt's, and another: at another time, in other folders, having
# installed other bytes of what does not ship, and writing its packages in
# another order.
BUILD = {"time": "2026-05-04T08:21:36Z", "prefix": "/root/.cache/regulation/qt-6.8.2",
         "build": "/root/.cache/regulation/work-6.8.2/build", "code": "d" * 40,
         "library": "e" * 40, "test": "f" * 40, "order": 1}
OTHER_BUILD = {"time": "2027-01-02T03:04:05Z", "prefix": "/home/ci/qt", "build": "/tmp/qt-build",
               "code": "1" * 40, "library": "2" * 40, "test": "3" * 40, "order": -1}


def qt_document(build=None):
    build = build or BUILD
    fields = {**build, "core": QT_CORE_SHA1, "windows": hashlib.sha1(WINDOWS_DLL).hexdigest()}
    parts = [part.format(**fields) for part in QT_PARTS[::build["order"]]]
    return "\n".join([QT_HEAD.format(**fields)] + parts + [QT_LICENSES])


def windows_run(folder, build=None, extra=(), change_qt=lambda text: text, drop=()):
    """scripts/release/sbom-windows licenses and then the document, as the release runs
    them, on a small Windows folder: the program, Qt Core's DLL and the
    windows plugin, and EXTRA, against Qt's document of BUILD as CHANGE_QT
    changes it; the files DROP taken out of the folder between the two. The
    zip and the installer are stand-ins. Returns the last step's run."""
    folder = Path(folder)
    qt = folder / "qt"
    (qt / "sbom").mkdir(parents=True)
    (qt / ".built").write_text("6.8.2+dfsg-9\n")
    (qt / "sbom" / "qtbase-6.8.2.spdx").write_text(change_qt(qt_document(build)))
    app = folder / "app"
    for name, data in [("regulation.exe", b"MZ program"), ("Qt6Core.dll", CORE_DLL),
                       ("platforms/qwindows.dll", WINDOWS_DLL), *extra]:
        (app / name).parent.mkdir(parents=True, exist_ok=True)
        (app / name).write_bytes(data)
    env = {**os.environ, "SOURCE_DATE_EPOCH": "1700000000"}
    done = subprocess.run([SBOM_WINDOWS, "licenses", app, qt, "1.0.0"], env=env,
                          capture_output=True, text=True)
    if done.returncode:
        return done
    for name in drop:
        (app / name).unlink()
    (folder / "regulation-1.0.0-windows-x64.zip").write_bytes(ZIP)
    (folder / "regulation-1.0.0-setup.exe").write_bytes(INSTALLER)
    return subprocess.run([SBOM_WINDOWS, app, qt, "1.0.0", folder / "windows.spdx.json",
                           folder / "regulation-1.0.0-windows-x64.zip",
                           folder / "regulation-1.0.0-setup.exe"],
                          env=env, capture_output=True, text=True)


def windows_text(folder, build=None, extra=()):
    """scripts/release/sbom-windows's document, as it writes it, of the small Windows folder."""
    done = windows_run(folder, build, extra)
    if done.returncode:
        raise subprocess.CalledProcessError(done.returncode, done.args, done.stdout, done.stderr)
    return (Path(folder) / "windows.spdx.json").read_text()


def make_windows(folder):
    return json.loads(windows_text(folder))


def element(document, ident):
    return next(e for e in document["packages"] + document["files"] if e["SPDXID"] == ident)


def locators(package):
    return [ref["referenceLocator"] for ref in package.get("externalRefs", [])]


def relations(document):
    return {(r["spdxElementId"], r["relationshipType"], r["relatedSpdxElement"])
            for r in document["relationships"]}


class Documents(unittest.TestCase):
    """What the bills' scripts write: sound to our check, with the licences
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
        app = Path(self.folder.name) / "windows" / "app"
        in_folder = sum(1 for path in app.rglob("*") if path.is_file())
        for name, document, count in [("deb", self.deb, 4), ("windows", self.windows, in_folder)]:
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
                self.assertFalse(any(key in p for p in others for key in (
                    "packageVerificationCode", "hasFiles", "licenseInfoFromFiles")))

    def test_licences_concluded_from_the_files(self):
        metainfo = element(self.deb, "SPDXRef-File-usr-share-metainfo-org.example.regulation."
                                     "metainfo.xml")
        self.assertEqual(metainfo["licenseConcluded"], "FSFAP")
        self.assertEqual(metainfo["licenseInfoInFiles"], ["FSFAP"])
        self.assertEqual(element(self.deb, "SPDXRef-File-usr-bin-regulation")["licenseConcluded"],
                         "MIT")
        self.assertEqual(element(self.deb, "SPDXRef-Package-regulation")["licenseConcluded"],
                         "MIT AND FSFAP")
        # A Qt DLL is under the licence of each package built into it, and
        # not under those of another DLL it links to: Qt Core's zlib is in
        # Qt Core's DLL, not in the plugin's.
        qt_own = "(LicenseRef-Qt-Commercial OR LGPL-3.0-only OR GPL-2.0-only)"
        for name, licences in [("Qt6Core.dll", {qt_own, "Zlib", "LicenseRef-SHA1-Public-Domain"}),
                               ("platforms-qwindows.dll", {qt_own, "MIT"})]:
            with self.subTest(name):
                dll = element(self.windows, f"SPDXRef-File-{name}")["licenseConcluded"]
                self.assertEqual(set(dll.split(" AND ")), licences)
        program = element(self.windows, "SPDXRef-Package-regulation")
        self.assertEqual(program["licenseDeclared"], "MIT")
        self.assertEqual(set(program["licenseConcluded"].split(" AND ")),
                         {"MIT", qt_own, "Zlib", "LicenseRef-SHA1-Public-Domain"})

    def test_packages_carry_what_scanners_match(self):
        release = dict(line.split("=", 1) for line in
                       Path("/etc/os-release").read_text().splitlines() if "=" in line)
        distro = f"debian-{release['VERSION_ID'].strip(chr(34))}"
        libc = element(self.deb, "SPDXRef-Package-libc6")
        self.assertEqual(libc["supplier"], "Organization: Debian")
        self.assertEqual(locators(libc), [
            f"pkg:deb/debian/libc6@{self.libc.replace('+', '%2B')}"
            f"?arch={dpkg_query('libc6', 'Architecture')}&distro={distro}"])
        for name, document in [("deb", self.deb), ("windows", self.windows)]:
            with self.subTest(name):
                self.assertEqual(locators(element(document, "SPDXRef-Package-regulation")),
                                 ["pkg:generic/regulation@1.0.0"])
        source = element(self.windows, "SPDXRef-Package-qt6-base")
        self.assertEqual(source["supplier"], "Organization: Debian")
        self.assertEqual(locators(source), [
            f"pkg:deb/debian/qt6-base@6.8.2%2Bdfsg-9?arch=source&distro={distro}"])
        # Qt's, as Qt's build wrote them.
        self.assertEqual(locators(element(self.windows, QT)), [
            "cpe:2.3:a:qt:qt:6.8.2:*:*:*:*:*:*:*", "pkg:generic/TheQtCompany/qtbase@6.8.2"])
        self.assertEqual(locators(element(self.windows, ZLIB)), [
            "pkg:github/madler/zlib@v1.3.1", "cpe:2.3:a:zlib:zlib:1.3.1:*:*:*:*:*:*:*"])

    def test_name_space_covers_the_whole_document(self):
        # The same .deb again, at another time, and another .deb at the same time.
        with tempfile.TemporaryDirectory() as folder:
            again, _ = make_deb(Path(folder) / "again")
            later, _ = make_deb(Path(folder) / "later", epoch="1700000001")
            other, _ = make_deb(Path(folder) / "other", readme=b"Regulation!\n")
        self.assertEqual(again, self.deb)
        spaces = {d["documentNamespace"] for d in (self.deb, later, other)}
        self.assertEqual(len(spaces), 3)


def sha256(data):
    return hashlib.sha256(data).hexdigest()


class ReleasedFiles(unittest.TestCase):
    """Each document names the files released, by name and SHA-256: the .deb;
    the zip and the installer, which hold the program's folder, the
    installer NSIS's stub as well."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        folder = Path(cls.folder.name)
        cls.deb, _ = make_deb(folder / "deb")
        cls.deb_bytes = (folder / "deb" / "r.deb").read_bytes()
        cls.windows = make_windows(folder / "windows")

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_described_packages_are_the_files(self):
        stub = Path(sbom.NSIS_STUB).read_bytes()
        for name, document, ident, file_name, data in [
                ("deb", self.deb, "SPDXRef-Package-regulation", "r.deb", self.deb_bytes),
                ("zip", self.windows, "SPDXRef-Package-regulation-zip",
                 "regulation-1.0.0-windows-x64.zip", ZIP),
                ("installer", self.windows, "SPDXRef-Package-regulation-setup",
                 "regulation-1.0.0-setup.exe", INSTALLER),
                ("NSIS's stub", self.windows, "SPDXRef-Package-nsis-stub",
                 sbom.NSIS_STUB.lstrip("/"), stub)]:
            with self.subTest(name):
                package = element(document, ident)
                self.assertEqual(package["packageFileName"], file_name)
                sums = {c["algorithm"]: c["checksumValue"] for c in package["checksums"]}
                self.assertEqual(sums, {"SHA1": hashlib.sha1(data).hexdigest(),
                                        "SHA256": sha256(data)})
        self.assertEqual(self.deb["documentDescribes"], ["SPDXRef-Package-regulation"])
        self.assertEqual(self.windows["documentDescribes"],
                         ["SPDXRef-Package-regulation-zip", "SPDXRef-Package-regulation-setup"])

    def test_release_check_finds_the_files(self):
        # scripts/release/spdx_check.py --released, as scripts/release/release runs it.
        folder = Path(self.folder.name)
        for name, document, dist in [("deb", self.deb, folder / "deb"),
                                     ("windows", self.windows, folder / "windows")]:
            with self.subTest(name):
                self.assertEqual(spdx_check.released_faults(document, dist), [])
        with tempfile.TemporaryDirectory() as dist:
            for name, data in [("regulation-1.0.0-windows-x64.zip", ZIP),
                               ("regulation-1.0.0-setup.exe", INSTALLER[:-1] + b"!")]:
                Path(dist, name).write_bytes(data)
            found = spdx_check.released_faults(self.windows, dist)
            self.assertEqual(len(found), 1, found)
            self.assertIn("SPDXRef-Package-regulation-setup: SHA256", found[0])
            Path(dist, "regulation-1.0.0-windows-x64.zip").unlink()
            self.assertEqual(len(spdx_check.released_faults(self.windows, dist)), 2)

    def test_installer_holds_the_folder_and_nsis_stub(self):
        found = relations(self.windows)
        program, stub = "SPDXRef-Package-regulation", "SPDXRef-Package-nsis-stub"
        holds = {(whole, part) for whole, kind, part in found if kind == "CONTAINS"
                 and part in (program, stub)}
        self.assertEqual(holds, {("SPDXRef-Package-regulation-zip", program),
                                 ("SPDXRef-Package-regulation-setup", program),
                                 ("SPDXRef-Package-regulation-setup", stub)})
        package = element(self.windows, stub)
        self.assertEqual(package["licenseConcluded"], "Zlib AND CPL-1.0")
        owner = dpkg_query("nsis-common", "Version")
        self.assertEqual(package["versionInfo"], owner)
        self.assertEqual(locators(package), [
            f"pkg:deb/debian/nsis-common@{owner.replace('+', '%2B')}?arch=all"
            f"&distro={sbom.distro()}#{sbom.NSIS_STUB.lstrip('/')}"])
        # The installer is under the folder's licences and NSIS's.
        setup = element(self.windows, "SPDXRef-Package-regulation-setup")["licenseConcluded"]
        folder = element(self.windows, program)["licenseConcluded"]
        self.assertEqual(set(setup.split(" AND ")),
                         set(folder.split(" AND ")) | {"Zlib", "CPL-1.0"})


FREETYPE_COPYRIGHT = "Copyright (C) 2006-2024 by David Turner, Robert Wilhelm, and Werner Lemberg."


def with_freetype(text):
    """Qt's document with the windows plugin's part as FreeType's."""
    part = text.index("PackageName: Windows_Attribution_helper")
    head, tail = text[:part], text[part:]
    tail = tail.replace("PackageLicenseConcluded: MIT", "PackageLicenseConcluded: FTL", 1)
    tail = tail.replace("PackageCopyrightText: NOASSERTION",
                        f"PackageCopyrightText: <text>{FREETYPE_COPYRIGHT}</text>", 1)
    return head + tail


class Licences(unittest.TestCase):
    """The folder's licenses/: the text of every licence that the document
    names, the components' notices, Debian's copyright files; a document
    that names a licence whose text does not ship is refused."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        done = windows_run(Path(cls.folder.name), change_qt=with_freetype)
        assert done.returncode == 0, done.stderr
        cls.app = Path(cls.folder.name) / "app"
        cls.document = json.loads((Path(cls.folder.name) / "windows.spdx.json").read_text())

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_every_licence_named_has_its_text(self):
        named = sbom.named_licenses(self.document)
        # Qt's, its parts', FreeType's, NSIS's, the program's; an
        # exception of a licence counts as one.
        self.assertTrue({"MIT", "LGPL-3.0-only", "GPL-2.0-only", "Zlib", "FTL", "CPL-1.0",
                         "LicenseRef-Qt-Commercial", "LicenseRef-SHA1-Public-Domain"} <= named,
                        named)
        texts = sbom.license_texts()
        for ident in sorted(named):
            with self.subTest(ident):
                shipped = (self.app / "licenses" / f"{ident}.txt").read_text()
                self.assertEqual(shipped.strip(), (texts / f"{ident}.txt").read_text().strip())
        self.assertEqual(sbom.unshipped_licenses(self.document), [])

    def test_exception_counts_as_a_licence(self):
        document = copy.deepcopy(SOUND)
        document["files"][0]["licenseConcluded"] = "GPL-3.0-or-later WITH GCC-exception-3.1"
        document["files"].append({"fileName": "./licenses/GPL-3.0-or-later.txt"})
        self.assertIn("GCC-exception-3.1", sbom.unshipped_licenses(document))
        self.assertNotIn("GPL-3.0-or-later", sbom.unshipped_licenses(document))

    def test_notices_name_copyrights_and_freetypes_credit(self):
        notices = (self.app / "licenses" / "NOTICES.txt").read_text()
        for words in ["(C) 1995-2024 Jean-loup Gailly and Mark Adler", "Copyright (C) Dominik Reichl",
                      FREETYPE_COPYRIGHT,
                      "Portions of this software are copyright \u00a9 2024 The FreeType Project "
                      "(www.freetype.org). All rights reserved.",
                      "Copyright (c) 2026 the regulation developers"]:
            with self.subTest(words):
                self.assertIn(words, notices)
        # The notices and Debian's copyright files are among the files the
        # document lists.
        files = {f["fileName"] for f in self.document["files"]}
        self.assertIn("./licenses/NOTICES.txt", files)
        for name, copyright_file in [("nsis-common", "/usr/share/doc/nsis-common/copyright"),
                                     ("qt6-base", "/usr/share/doc/qt6-base-dev/copyright")]:
            with self.subTest(name):
                shipped = self.app / "licenses" / "debian" / f"{name}.copyright.txt"
                self.assertEqual(shipped.read_bytes(), Path(copyright_file).read_bytes())
                self.assertIn(f"./licenses/debian/{name}.copyright.txt", files)

    def test_a_licence_with_no_text_is_refused(self):
        for what, change, drop, words in [
                ("a text taken out of the folder", with_freetype, ["licenses/FTL.txt"], "FTL"),
                ("NSIS's licence's text taken out", lambda text: text,
                 ["licenses/CPL-1.0.txt"], "CPL-1.0"),
                ("a licence of which no text is known",
                 lambda text: text.replace("PackageLicenseConcluded: MIT",
                                           "PackageLicenseConcluded: Beerware"), [],
                 "Beerware")]:
            with self.subTest(what), tempfile.TemporaryDirectory() as folder:
                done = windows_run(Path(folder), change_qt=change, drop=drop)
                self.assertNotEqual(done.returncode, 0)
                self.assertIn(words, done.stderr)
                self.assertFalse((Path(folder) / "windows.spdx.json").exists())


class QtDocument(unittest.TestCase):
    """Qt's own document taken into the Windows one: the packages of Qt's
    DLLs that ship and what they depend on, as Qt gave them, and none of
    what differs from one build of Qt to the next."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.text = windows_text(Path(cls.folder.name) / "windows")
        cls.document = json.loads(cls.text)
        qt_path = Path(cls.folder.name) / "qtbase-6.8.2.spdx"
        qt_path.write_text(qt_document())
        cls.qt = sbom.QtBuild(qt_path)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_packages_taken_are_those_of_what_ships(self):
        # Qt's root; Qt Core and the windows plugin, whose DLLs ship; what
        # they depend on. Not Qt Test, whose DLL does not ship, nor the part
        # only it holds, nor the compiler, which no DLL depends on, nor the
        # system library that Qt's build looked for.
        taken = {p["SPDXID"] for p in self.document["packages"]
                 if p["SPDXID"].startswith(QT) or p["SPDXID"] == COMPILER}
        self.assertEqual(taken, {QT, CORE, ZLIB, SHA1_CODE, WINDOWS, WINDOWS_PART})

    def test_packages_as_qt_gave_them(self):
        zlib = element(self.document, ZLIB)
        self.assertEqual({key: zlib.get(key) for key in (
            "name", "versionInfo", "supplier", "downloadLocation", "licenseConcluded",
            "licenseDeclared", "copyrightText", "primaryPackagePurpose", "filesAnalyzed")}, {
            "name": "BundledZLIB", "versionInfo": "1.3.1", "supplier": "Organization: TheQtCompany",
            "downloadLocation":
                "https://github.com/madler/zlib/releases/download/v1.3.1/zlib-1.3.1.tar.gz",
            "licenseConcluded": "Zlib", "licenseDeclared": "NOASSERTION",
            "copyrightText": "(C) 1995-2024 Jean-loup Gailly and Mark Adler",
            "primaryPackagePurpose": "LIBRARY", "filesAnalyzed": False})
        # Qt's stand-in for its source folder is no path of a machine.
        self.assertIn("/src_dir/qtbase/src/3rdparty/zlib/qt_attribution.json", zlib["comment"])

    def test_supplier_and_purl_where_qt_gave_none(self):
        for ident in (SHA1_CODE, WINDOWS_PART):
            with self.subTest(ident):
                self.assertEqual(element(self.document, ident)["supplier"],
                                 "Organization: TheQtCompany")
        part = element(self.document, SHA1_CODE)
        self.assertEqual(locators(part),
                         ["pkg:github/qt/qtbase@v6.8.2?library_name=Core_Attribution_sha1"])
        # Where Qt gave a purl, none is added.
        self.assertEqual(locators(element(self.document, CORE)), [
            "pkg:github/qt/qtbase?library_name=Core#src/corelib",
            "cpe:2.3:a:qt:qtbase:6.8.2:*:*:*:*:*:*:*"])

    def test_what_differs_between_builds_is_left_out(self):
        for value in (BUILD["time"], BUILD["prefix"], BUILD["build"], BUILD["code"],
                      BUILD["library"], BUILD["test"]):
            with self.subTest(value):
                self.assertNotIn(value, self.text)
        root = element(self.document, QT)
        for key in ("comment", "builtDate", "packageVerificationCode"):
            with self.subTest(key):
                self.assertNotIn(key, root)

    def test_two_builds_give_one_document(self):
        with tempfile.TemporaryDirectory() as folder:
            other = windows_text(Path(folder), OTHER_BUILD)
        self.assertEqual(other, self.text)

    def test_relationships_between_elements_kept(self):
        found = relations(self.document)
        elements = {e["SPDXID"] for e in self.document["packages"] + self.document["files"]}
        for relation in sorted(found):
            with self.subTest(relation):
                self.assertIn(relation[0], elements | {"SPDXRef-DOCUMENT"})
                self.assertIn(relation[2], elements)
        kept = {(QT, "CONTAINS", CORE), (CORE, "DEPENDS_ON", ZLIB), (CORE, "DEPENDS_ON", SHA1_CODE),
                (WINDOWS, "DEPENDS_ON", CORE), (WINDOWS, "DEPENDS_ON", WINDOWS_PART),
                # Each DLL comes from its package, and Qt's build from Debian's source.
                ("SPDXRef-File-Qt6Core.dll", "GENERATED_FROM", CORE),
                ("SPDXRef-File-platforms-qwindows.dll", "GENERATED_FROM", WINDOWS),
                ("SPDXRef-Package-regulation", "DEPENDS_ON", QT),
                (QT, "GENERATED_FROM", "SPDXRef-Package-qt6-base")}
        self.assertEqual(kept - found, set())
        dropped = {(CORE, "DEPENDS_ON", ATOMIC), (TEST, "DEPENDS_ON", CORE), (QT, "CONTAINS", TEST),
                   (COMPILER, "BUILD_DEPENDENCY_OF", QT), ("SPDXRef-DOCUMENT", "DESCRIBES", QT)}
        self.assertEqual(dropped & found, set())
        self.assertEqual(len(self.document["relationships"]), len(found))

    def test_extracted_licences_those_named(self):
        found = {info["licenseId"]: info for info in self.document["hasExtractedLicensingInfos"]}
        self.assertEqual(set(found), {"LicenseRef-Qt-Commercial", "LicenseRef-SHA1-Public-Domain"})
        # SPDX asks a name of a licence not on its list, which Qt gives none.
        self.assertEqual(found["LicenseRef-SHA1-Public-Domain"]["name"], "SHA1-Public-Domain")
        self.assertEqual(found["LicenseRef-SHA1-Public-Domain"]["extractedText"],
                         "100% free public domain implementation of the SHA-1 algorithm\n"
                         "Web: http://www.dominik-reichl.de/\n")

    FILES = [
        # (the file in the folder, its SHA1, the file of Qt's document it is)
        ("Qt6Core.dll", hashlib.sha1(CORE_DLL).hexdigest(), "./bin/Qt6Core.dll"),
        ("qt6core.DLL", "0" * 40, "./bin/Qt6Core.dll"),
        ("platforms/qwindows.dll", "0" * 40, "./plugins/platforms/qwindows.dll"),
        ("qwindows.dll", hashlib.sha1(WINDOWS_DLL).hexdigest(), "./plugins/platforms/qwindows.dll"),
        ("platforms/Qt6Core.dll", "0" * 40, None),
        ("Qt6Gui.dll", "0" * 40, None),
    ]

    def test_dll_found_by_checksum_or_place(self):
        for name, sha1, expected in self.FILES:
            with self.subTest(name):
                found = self.qt.file_for(name, sha1)
                self.assertEqual(found and found["fileName"], expected)

    def test_dll_of_no_one_stops_it(self):
        with tempfile.TemporaryDirectory() as folder:
            with self.assertRaises(subprocess.CalledProcessError):
                windows_text(Path(folder), extra=[("Qt6Gui.dll", b"MZ gui")])


class TagValue(unittest.TestCase):
    """SPDX's tag:value form read as its JSON form's fields."""

    CASES = [
        # (what, the text, the elements and relationships it gives)
        ("a text over lines, a tag at a line's start within it",
         "PackageName: a\nPackageComment: <text>one\nWeb: two\n</text>\nFilesAnalyzed: false\n",
         {"packages": [{"name": "a", "comment": "one\nWeb: two\n", "filesAnalyzed": False}]}),
        ("references in order, each whole",
         "PackageName: a\nExternalRef: SECURITY cpe23Type cpe:2.3:a:b:c:1:*:*:*:*:*:*:*\n"
         "ExternalRef: PACKAGE-MANAGER purl pkg:generic/a?x=1 y\n",
         {"packages": [{"name": "a", "externalRefs": [
             {"referenceCategory": "SECURITY", "referenceType": "cpe23Type",
              "referenceLocator": "cpe:2.3:a:b:c:1:*:*:*:*:*:*:*"},
             {"referenceCategory": "PACKAGE-MANAGER", "referenceType": "purl",
              "referenceLocator": "pkg:generic/a?x=1 y"}]}]}),
        ("a file after a package, its checksum",
         "PackageName: a\nSPDXID: SPDXRef-a\nFileName: ./b.dll\nSPDXID: SPDXRef-b\n"
         "FileChecksum: SHA1: " + "0" * 40 + "\n",
         {"packages": [{"name": "a", "SPDXID": "SPDXRef-a"}],
          "files": [{"fileName": "./b.dll", "SPDXID": "SPDXRef-b",
                     "checksums": [{"algorithm": "SHA1", "checksumValue": "0" * 40}]}]}),
        ("a relationship's comment, the document's fields left",
         "SPDXVersion: SPDX-2.3\nCreated: 2026-01-01T00:00:00Z\n"
         "Relationship: SPDXRef-a DEPENDS_ON SPDXRef-b\nRelationshipComment: <text>c</text>\n",
         {"relationships": [{"spdxElementId": "SPDXRef-a", "relationshipType": "DEPENDS_ON",
                             "relatedSpdxElement": "SPDXRef-b", "comment": "c"}]}),
        ("an extracted licence",
         "LicenseID: LicenseRef-x\nExtractedText: <text>t</text>\n",
         {"hasExtractedLicensingInfos": [{"licenseId": "LicenseRef-x", "extractedText": "t"}]}),
    ]

    def test_fields(self):
        empty = {"packages": [], "files": [], "hasExtractedLicensingInfos": [],
                 "relationships": []}
        for what, text, expected in self.CASES:
            with self.subTest(what):
                self.assertEqual(sbom.read_tag_value(text), {**empty, **expected})

    BAD = [
        ("a tag not read here", "PackageName: a\nPackageFrobnication: b\n"),
        ("a text not closed", "PackageName: a\nPackageComment: <text>b\n"),
        ("a line of no tag", "PackageName: a\nno tag here\n"),
        ("a relationship short of a part", "Relationship: SPDXRef-a CONTAINS\n"),
    ]

    def test_what_it_cannot_read_stops_it(self):
        for what, text in self.BAD:
            with self.subTest(what), self.assertRaises(SystemExit):
                sbom.read_tag_value(text)


if __name__ == "__main__":
    unittest.main()
