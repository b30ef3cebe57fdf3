#!/usr/bin/env python3
"""The bill of materials' pieces: Qt's attribution licences as SPDX
expressions (scripts/sbom), and the SPDX check (tests/spdx_check.py), which
must pass a sound document and name each fault of a broken one.

    python3 tests/sbom_test.py SOURCE_DIR
"""

import copy
import importlib.util
import sys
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
SOUND = {
    "spdxVersion": "SPDX-2.3",
    "dataLicense": "CC0-1.0",
    "SPDXID": "SPDXRef-DOCUMENT",
    "name": "regulation-1.0.0-windows-x64",
    "documentNamespace": "https://regulation.example.org/spdx/regulation-1.0.0-0123",
    "creationInfo": {"created": "2026-12-15T10:00:00Z", "creators": ["Tool: sbom"]},
    "packages": [
        {"SPDXID": "SPDXRef-Package-regulation", "name": "regulation", "versionInfo": "1.0.0",
         "downloadLocation": "NOASSERTION", "filesAnalyzed": False,
         "licenseDeclared": "MIT", "licenseConcluded": "MIT"},
        {"SPDXID": "SPDXRef-Package-qt-freetype", "name": "FreeType", "versionInfo": "2.12.1",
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
    ],
}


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
    ("a package with no version", lambda d: d["packages"][1].pop("versionInfo"),
     "has no versionInfo"),
    ("analysed files without a code", setitem(["packages", 0, "filesAnalyzed"], True),
     "no packageVerificationCode"),
    ("no SHA1", setitem(["files", 0, "checksums"], [{"algorithm": "SHA256",
                                                     "checksumValue": "b" * 64}]),
     "has no SHA1"),
    ("a short checksum", setitem(["files", 0, "checksums", 0, "checksumValue"], "abc"),
     "SHA1 'abc'"),
    ("an identifier twice", setitem(["packages", 1, "SPDXID"], "SPDXRef-Package-regulation"),
     "used twice"),
    ("an identifier with a space", setitem(["files", 0, "SPDXID"], "SPDXRef-File-a b"),
     "no SPDX element identifier"),
    ("a relationship to nothing",
     setitem(["relationships", 1, "relatedSpdxElement"], "SPDXRef-File-gone"),
     "'SPDXRef-File-gone', which is not in the document"),
    ("an unknown relationship", setitem(["relationships", 1, "relationshipType"], "HOLDS"),
     "relationship type 'HOLDS'"),
    ("nothing described", lambda d: d["relationships"].pop(0), "describes no package"),
]


class SpdxCheck(unittest.TestCase):
    lists = spdx_check.license_lists()

    def test_sound_document_passes(self):
        self.assertEqual(spdx_check.faults(SOUND, *self.lists), [])

    def test_each_fault_is_named(self):
        for what, change, words in FAULTS:
            with self.subTest(what):
                found = spdx_check.faults(broken(change), *self.lists)
                self.assertTrue(any(words in fault for fault in found), found)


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
