#!/usr/bin/env python3
"""Checks a bill of materials against the rules of SPDX 2.3's JSON form that
SPDX's own Go library (scripts/release/spdx_validate.go) leaves unchecked, and against
what scanners need of it.

    python3 scripts/release/spdx_check.py [--released DIST] DOCUMENT.spdx.json...

With --released, each package a document describes must name a file of
DIST (packageFileName) and that file's SHA-256: what it describes is what
was released.

SPDX 2.3: the document's required fields and their forms; unique,
well-formed element identifiers; relationships of a type SPDX defines,
between elements the document has, and the document describing a package; each file with a SHA1 checksum; each
licence an expression of identifiers from SPDX's licence list as Debian
ships it (node-spdx-license-ids, node-spdx-exceptions), or of licence
references the document defines; a package whose files were not analysed
holds no files, no verification code and no licences from files (7.8), and
a verification code is that of the package's files (7.9). External
references: a purl under PACKAGE-MANAGER, a CPE 2.3 under SECURITY.

The NTIA's minimum elements: every package has a supplier, a name, a version
and an identifier, and takes part in a relationship; the document has its
authors and its time. Besides, as this project asks of its bills: every
package has a declared licence, and a purl or a CPE by which scanners match
it, or an annotation that says why it has none ("No purl or CPE: ...", of
type OTHER); and each of Debian's packages carries its Debian package URL,
with the release.

Prints each fault and exits 1 if there is one.
"""

import hashlib
import json
import re
import urllib.parse
import sys
from pathlib import Path

LICENSE_LISTS = Path("/usr/share/nodejs")
# Identifiers that SPDX's list took in after the one Debian ships (3.0.12 of
# node-spdx-license-ids, in Debian 12 and 13 alike) and that the bills name:
# Unicode-3.0 came with the list's version 3.23, and Qt's build gives it to
# its copy of Unicode's CLDR data.
LATER_LICENSES = {"Unicode-3.0"}
RELATIONSHIP_TYPES = {
    "DESCRIBES", "DESCRIBED_BY", "CONTAINS", "CONTAINED_BY", "DEPENDS_ON", "DEPENDENCY_OF",
    "DEPENDENCY_MANIFEST_OF", "BUILD_DEPENDENCY_OF", "DEV_DEPENDENCY_OF",
    "OPTIONAL_DEPENDENCY_OF", "PROVIDED_DEPENDENCY_OF", "TEST_DEPENDENCY_OF",
    "RUNTIME_DEPENDENCY_OF", "EXAMPLE_OF", "GENERATES", "GENERATED_FROM", "ANCESTOR_OF",
    "DESCENDANT_OF", "VARIANT_OF", "DISTRIBUTION_ARTIFACT", "PATCH_FOR", "PATCH_APPLIED",
    "COPY_OF", "FILE_ADDED", "FILE_DELETED", "FILE_MODIFIED", "EXPANDED_FROM_ARCHIVE",
    "DYNAMIC_LINK", "STATIC_LINK", "DATA_FILE_OF", "TEST_CASE_OF", "BUILD_TOOL_OF",
    "DEV_TOOL_OF", "TEST_OF", "TEST_TOOL_OF", "DOCUMENTATION_OF", "OPTIONAL_COMPONENT_OF",
    "METAFILE_OF", "PACKAGE_OF", "AMENDS", "PREREQUISITE_FOR", "HAS_PREREQUISITE",
    "REQUIREMENT_DESCRIPTION_FOR", "SPECIFICATION_FOR", "OTHER",
}
CHECKSUM_LENGTHS = {"SHA1": 40, "SHA224": 56, "SHA256": 64, "SHA384": 96, "SHA512": 128,
                    "MD5": 32}
ELEMENT_ID = re.compile(r"SPDXRef-[A-Za-z0-9.-]+")
LICENSE_REF = re.compile(r"LicenseRef-[A-Za-z0-9.-]+")
TIME = re.compile(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ")
TOKEN = re.compile(r"\(|\)|[^\s()]+")
PURL = re.compile(r"pkg:[a-z][a-z0-9.+-]*/[^\s?#@]+(@[^\s?#]+)?(\?[^\s#]*)?(#\S*)?")
CPE23 = re.compile(r"cpe:2\.3:[aho*-](:[^:\s]+){10}")
DEBIAN = "Organization: Debian"
NO_IDENTIFIER = "No purl or CPE:"


def license_lists():
    def load(path):
        return json.loads((LICENSE_LISTS / path).read_text())
    licenses = (set(load("spdx-license-ids/index.json")) | set(load("spdx-license-ids/deprecated.json"))
                | LATER_LICENSES)
    return licenses, set(load("spdx-exceptions/index.json"))


def expression_faults(text, licenses, exceptions, refs):
    """What is wrong with a licence expression: compound expressions of
    identifiers (a '+' allowed), joined by AND and OR, in brackets, with
    WITH an exception; or NONE or NOASSERTION alone."""
    if text in ("NONE", "NOASSERTION"):
        return []
    tokens = TOKEN.findall(text)
    faults, position = [], 0

    def peek():
        return tokens[position] if position < len(tokens) else None

    def simple():
        nonlocal position
        token = peek()
        position += 1
        if token == "(":
            compound()
            if peek() != ")":
                faults.append(f"no ')' in {text!r}")
            position += 1
        elif token is None:
            faults.append(f"{text!r} ends where a licence belongs")
        elif LICENSE_REF.fullmatch(token):
            if token not in refs:
                faults.append(f"{token} is not defined in the document")
        elif token.removesuffix("+") not in licenses:
            faults.append(f"{token} is not on SPDX's licence list")
        if peek() == "WITH":
            position += 1
            exception = peek()
            position += 1
            if exception not in exceptions:
                faults.append(f"{exception} is not on SPDX's exception list")

    def compound():
        nonlocal position
        simple()
        while peek() in ("AND", "OR"):
            position += 1
            simple()

    compound()
    if position < len(tokens):
        faults.append(f"{text!r} goes on after its expression")
    return faults


def faults(document, licenses, exceptions):
    found = []
    for field in ("spdxVersion", "dataLicense", "SPDXID", "name", "documentNamespace",
                  "creationInfo"):
        if field not in document:
            found.append(f"no {field}")
    if document.get("spdxVersion") != "SPDX-2.3":
        found.append(f"spdxVersion is {document.get('spdxVersion')!r}, not SPDX-2.3")
    if document.get("dataLicense") != "CC0-1.0":
        found.append("dataLicense is not CC0-1.0")
    if document.get("SPDXID") != "SPDXRef-DOCUMENT":
        found.append("the document's SPDXID is not SPDXRef-DOCUMENT")
    namespace = document.get("documentNamespace", "")
    if not re.fullmatch(r"[a-z][a-z0-9+.-]*://[^\s#]+", namespace):
        found.append(f"documentNamespace {namespace!r} is no absolute URI without '#'")
    creation = document.get("creationInfo", {})
    if not TIME.fullmatch(creation.get("created", "")):
        found.append(f"created {creation.get('created')!r} is not YYYY-MM-DDThh:mm:ssZ")
    creators = creation.get("creators", [])
    if not creators or not all(re.match(r"(Person|Organization|Tool): \S", c) for c in creators):
        found.append(f"creators {creators!r}")

    refs = set()
    for info in document.get("hasExtractedLicensingInfos", []):
        if not LICENSE_REF.fullmatch(info.get("licenseId", "")) or not info.get("extractedText"):
            found.append(f"extracted licence {info.get('licenseId')!r} without id or text")
        refs.add(info.get("licenseId"))

    ids = ["SPDXRef-DOCUMENT"]

    def check_license(owner, field, value):
        if value is None:
            return
        found.extend(f"{owner} {field}: {fault}"
                     for fault in expression_faults(value, licenses, exceptions, refs))

    for package in document.get("packages", []):
        owner = package.get("SPDXID", "a package")
        ids.append(owner)
        for field in ("name", "SPDXID", "downloadLocation", "versionInfo", "licenseDeclared"):
            if not package.get(field):
                found.append(f"{owner} has no {field}")
        if package.get("supplier", "NOASSERTION") == "NOASSERTION":
            found.append(f"{owner} names no supplier")
        for field in ("licenseDeclared", "licenseConcluded"):
            check_license(owner, field, package.get(field))
        found.extend(reference_faults(package))
    for file in document.get("files", []):
        owner = file.get("SPDXID", "a file")
        ids.append(owner)
        if not file.get("fileName"):
            found.append(f"{owner} has no fileName")
        checksums = {c.get("algorithm"): c.get("checksumValue", "") for c in file.get("checksums", [])}
        if "SHA1" not in checksums:
            found.append(f"{owner} has no SHA1 checksum")
        for algorithm, value in checksums.items():
            if not re.fullmatch(f"[0-9a-f]{{{CHECKSUM_LENGTHS.get(algorithm, 0)}}}", value):
                found.append(f"{owner}: {algorithm} {value!r}")
        check_license(owner, "licenseConcluded", file.get("licenseConcluded"))

    found.extend(analysis_faults(document))
    for ident in ids:
        if not ELEMENT_ID.fullmatch(ident):
            found.append(f"{ident!r} is no SPDX element identifier")
    seen = set()
    for ident in ids:
        if ident in seen:
            found.append(f"{ident} is used twice")
        seen.add(ident)
    found.extend(reach_faults(document, set(ids)))
    described = set(document.get("documentDescribes", []))
    related = set()
    for relation in document.get("relationships", []):
        kind = relation.get("relationshipType")
        if kind not in RELATIONSHIP_TYPES:
            found.append(f"relationship type {kind!r}")
        if kind == "DESCRIBES" and relation.get("spdxElementId") == "SPDXRef-DOCUMENT":
            described.add(relation.get("relatedSpdxElement"))
        elif kind not in ("DESCRIBES", "DESCRIBED_BY"):
            related.update((relation.get("spdxElementId"), relation.get("relatedSpdxElement")))
    packages = [p.get("SPDXID") for p in document.get("packages", [])]
    if not described & set(packages):
        found.append("the document describes no package")
    if len(packages) > 1:
        found.extend(f"{ident} takes part in no relationship" for ident in packages
                     if ident not in related)
    return found


def reach_faults(document, ids):
    """Relationships and documentDescribes naming elements the document has:
    one of its own, one of a document it refers to (DocumentRef-…:), or, on
    a relationship's far side, NONE or NOASSERTION."""
    external = {ref.get("externalDocumentId") for ref in document.get("externalDocumentRefs", [])}

    def known(ident, far):
        prefix, colon, _ = str(ident).partition(":")
        return ident in ids or (far and ident in ("NONE", "NOASSERTION")) or (
            bool(colon) and prefix in external)

    found = [f"documentDescribes {ident!r}: no element of the document"
             for ident in document.get("documentDescribes", []) if not known(ident, False)]
    for relation in document.get("relationships", []):
        ends = (relation.get("spdxElementId"), relation.get("relatedSpdxElement"))
        for ident, far in zip(ends, (False, True)):
            if not known(ident, far):
                found.append(f"relationship {ends[0]} {relation.get('relationshipType')} "
                             f"{ends[1]}: {ident!r} is no element of the document")
    return found


def analysis_faults(document):
    """SPDX 2.3, 7.8 and 7.9: a package whose files were not analysed holds
    none, has no verification code and no licences from files; a package's
    verification code is the SHA1 of its files' SHA1s, sorted and joined."""
    sha1s = {f.get("SPDXID"): c.get("checksumValue") for f in document.get("files", [])
             for c in f.get("checksums", []) if c.get("algorithm") == "SHA1"}
    held = {}
    for relation in document.get("relationships", []):
        whole, kind, part = (relation.get("spdxElementId"), relation.get("relationshipType"),
                             relation.get("relatedSpdxElement"))
        if kind == "CONTAINED_BY":
            whole, part = part, whole
        if kind in ("CONTAINS", "CONTAINED_BY") and part in sha1s:
            held.setdefault(whole, set()).add(part)
    for package in document.get("packages", []):
        held.setdefault(package.get("SPDXID"), set()).update(package.get("hasFiles", []))
    found = []
    for package in document.get("packages", []):
        owner, files = package.get("SPDXID"), held.get(package.get("SPDXID"), set())
        code = package.get("packageVerificationCode")
        if package.get("filesAnalyzed", True) is False:
            if files:
                found.append(f"{owner}: its files were not analysed (filesAnalyzed false), "
                             f"yet it holds {len(files)}")
            for field in ("packageVerificationCode", "licenseInfoFromFiles"):
                if field in package:
                    found.append(f"{owner}: {field} with files not analysed")
        elif code and not code.get("packageVerificationCodeExcludedFiles"):
            expected = hashlib.sha1("".join(sorted(sha1s.get(f, "") for f in files))
                                    .encode()).hexdigest()
            if code.get("packageVerificationCodeValue") != expected:
                found.append(f"{owner}: packageVerificationCode "
                             f"{code.get('packageVerificationCodeValue')!r} is not that of its "
                             f"{len(files)} files ({expected})")
    return found


def reference_faults(package):
    """A package's purls and CPEs in their forms and categories, one at
    least or the reason why not; a Debian package's purl naming it, its
    version and the release."""
    owner, found = package.get("SPDXID"), []
    purls, cpes = [], []
    for ref in package.get("externalRefs", []):
        category, kind = ref.get("referenceCategory"), ref.get("referenceType")
        locator = ref.get("referenceLocator", "")
        if kind == "purl":
            purls.append(locator)
            if category not in ("PACKAGE-MANAGER", "PACKAGE_MANAGER") or not PURL.fullmatch(locator):
                found.append(f"{owner}: purl {locator!r} under {category}")
        elif kind == "cpe23Type":
            cpes.append(locator)
            if category != "SECURITY" or not CPE23.fullmatch(locator):
                found.append(f"{owner}: CPE {locator!r} under {category}")
    reasons = [note.get("comment", "").removeprefix(NO_IDENTIFIER).strip()
               for note in package.get("annotations", [])
               if note.get("annotationType") == "OTHER"
               and note.get("comment", "").startswith(NO_IDENTIFIER)]
    if not purls and not cpes and not any(reasons):
        found.append(f"{owner} carries no purl or CPE, and no annotation "
                     f"'{NO_IDENTIFIER} <why>' says why")
    if package.get("supplier") == DEBIAN:
        def names_it(purl):
            name, _, rest = purl.removeprefix("pkg:deb/debian/").partition("@")
            version, _, qualifiers = rest.partition("?")
            return (purl.startswith("pkg:deb/debian/") and re.search(r"(^|&)distro=", qualifiers)
                    and [urllib.parse.unquote(name), urllib.parse.unquote(version)]
                    == [package.get("name"), package.get("versionInfo")])
        if not any(names_it(purl) for purl in purls):
            found.append(f"{owner}: a Debian package with no purl pkg:deb/debian/"
                         f"{package.get('name')}@{package.get('versionInfo')}?…distro=…")
    return found


def released_faults(document, dist):
    """The packages DOCUMENT describes, each one of DIST's files by its name
    and SHA-256."""
    found = []
    packages = {p.get("SPDXID"): p for p in document.get("packages", [])}
    described = set(document.get("documentDescribes", [])) | {
        r.get("relatedSpdxElement") for r in document.get("relationships", [])
        if r.get("spdxElementId") == "SPDXRef-DOCUMENT" and r.get("relationshipType") == "DESCRIBES"}
    for ident in sorted(described):
        package = packages.get(ident, {})
        name = package.get("packageFileName", "")
        sums = {c.get("algorithm"): c.get("checksumValue") for c in package.get("checksums", [])}
        path = Path(dist) / name
        if not name or "/" in name or not path.is_file():
            found.append(f"{ident}: packageFileName {name!r} is no file of {dist}")
        elif sums.get("SHA256") != hashlib.sha256(path.read_bytes()).hexdigest():
            found.append(f"{ident}: SHA256 {sums.get('SHA256')!r} is not that of {path}")
    return found


def main(paths):
    dist = None
    if paths[:1] == ["--released"]:
        dist, paths = paths[1], paths[2:]
    licenses, exceptions = license_lists()
    failed = False
    for path in paths:
        try:
            document = json.loads(Path(path).read_text())
        except (OSError, ValueError) as error:
            print(f"{path}: {error}")
            failed = True
            continue
        found = faults(document, licenses, exceptions)
        if dist is not None:
            found += released_faults(document, dist)
        for fault in found:
            print(f"{path}: {fault}")
        failed = failed or bool(found)
        if not found:
            print(f"{path}: {len(document.get('packages', []))} packages, "
                  f"{len(document.get('files', []))} files, SPDX 2.3 as far as checked")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]) if len(sys.argv) > 1 else __doc__)
