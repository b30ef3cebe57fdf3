#!/usr/bin/env python3
"""SPDX's own Go library (scripts/release/spdx-validate) reads the bills of
materials that scripts/release/sbom-debian and sbom-windows write, and names
the faults of broken documents that it checks; with
scripts/release/spdx_check.py, the checks make release runs, a document of
the old shape, with files in a package whose files were not analysed, is
rejected. Exits 77, skipped, where Debian's package of the library is not
installed (Debian 12 has none).

    python3 tests/release/spdx_tools_test.py SOURCE_DIR
"""

import copy
import json
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SOURCE = Path(sys.argv.pop(1) if len(sys.argv) > 1 else Path(__file__).parents[2])


# The sound document, the old shape and the generated documents are the
# bill of materials test's own, imported as a module; it takes the source
# folder from where it lies, and leaves the arguments to unittest.
arguments, sys.argv = sys.argv, sys.argv[:1]
sys.path.insert(0, str(SOURCE / "tests" / "release"))
import sbom_test  # noqa: E402
sys.argv = arguments


def verdicts(documents):
    """SPDX's code's verdict on each document: a line, and whether it passed."""
    with tempfile.TemporaryDirectory() as folder:
        paths = []
        for i, document in enumerate(documents):
            paths.append(Path(folder) / f"{i}.spdx.json")
            paths[-1].write_text(json.dumps(document))
        run = subprocess.run([SOURCE / "scripts" / "release" / "spdx-validate", "--native", *paths],
                             capture_output=True, text=True)
    if run.returncode == 77:
        raise unittest.SkipTest(run.stdout.strip())
    lines = dict(line.split(": ", 1) for line in run.stdout.splitlines() if ": " in line)
    return [lines.get(str(path), run.stdout + run.stderr) for path in paths]


def passed(verdict):
    return verdict.endswith("valid to SPDX's tools-golang")


GO_FAULTS = [
    # (what is broken, the change, words of SPDX's code's verdict)
    ("a relationship to nothing",
     sbom_test.setitem(["relationships", 1, "relatedSpdxElement"], "SPDXRef-File-gone"),
     "File-gone used in relationship but no such package exists"),
    ("a supplier of no kind", sbom_test.setitem(["packages", 1, "supplier"], "Debian"),
     "failed to parse Supplier"),
    ("no package described", lambda d: d["relationships"].pop(0),
     "no DESCRIBES or DESCRIBED_BY relationships"),
    ("filesAnalyzed not a boolean", sbom_test.setitem(["packages", 0, "filesAnalyzed"], "no"),
     "not read as SPDX"),
    ("an element without its prefix", sbom_test.setitem(["files", 0, "SPDXID"], "File-exe"),
     "failed to parse SPDX identifier"),
]


class SpdxTools(unittest.TestCase):
    def test_written_documents_are_valid(self):
        with tempfile.TemporaryDirectory() as folder:
            deb, _ = sbom_test.make_deb(Path(folder) / "deb")
            windows = sbom_test.make_windows(Path(folder) / "windows")
        for verdict in verdicts([sbom_test.SOUND, deb, windows]):
            self.assertTrue(passed(verdict), verdict)

    def test_each_fault_is_named(self):
        broken = [sbom_test.broken(change) for _, change, _ in GO_FAULTS]
        for (what, _, words), verdict in zip(GO_FAULTS, verdicts(broken)):
            with self.subTest(what):
                self.assertIn(words, verdict)
                self.assertFalse(passed(verdict))

    def test_release_checks_reject_the_old_shape(self):
        old = copy.deepcopy(sbom_test.OLD_SHAPE)
        [verdict] = verdicts([old])
        ours = sbom_test.spdx_check.faults(old, *sbom_test.SpdxCheck.lists)
        faults = ([] if passed(verdict) else [verdict]) + ours
        self.assertTrue(any("not analysed" in fault for fault in faults), faults)


if __name__ == "__main__":
    try:
        verdicts([sbom_test.SOUND])
    except unittest.SkipTest as missing:
        print(missing)
        sys.exit(77)
    unittest.main()
