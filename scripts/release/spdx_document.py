"""What the bills of materials of a release share (scripts/release/sbom-debian,
sbom-windows): the document in SPDX 2.3 JSON, its packages, files and
relationships; licence expressions; Debian's packages as package URLs.

The document's time is SOURCE_DATE_EPOCH's and its name space a digest of
all the rest of it, so that one build gives one document and two documents
that differ anywhere have two names. The package that holds the files is
the one whose files were analysed; it concludes the licences of all of them.
Every package names its supplier, and carries a package URL (purl) or a CPE
where the component has one, so that scanners can match it: Debian's
packages as Debian's, of this machine's release; the program under a
generic purl, as no package manager carries it.
"""

import hashlib
import json
import os
import re
import subprocess
import sys
import time
import urllib.parse
from pathlib import Path

SUPPLIER = "Organization: regulation developers (regulation@example.org)"
COPYRIGHT = "Copyright (c) 2026 the regulation developers"
NAMESPACE = "https://regulation.example.org/spdx/"
DEBIAN = "Organization: Debian"
# Qt's own code, as its sources say (SPDX-License-Identifier), the commercial
# choice aside: Debian's Qt, and the source Qt for Windows is built from.
QT_LICENSE = "LGPL-3.0-only OR GPL-2.0-only OR GPL-3.0-only"
LICENSE_TOKEN = re.compile(r"[A-Za-z0-9.+:-]+|\(|\)")


def spdx_id(text):
    """An SPDX element identifier made of TEXT: letters, digits, '.', '-'."""
    return re.sub(r"[^A-Za-z0-9.-]+", "-", text).strip("-")


def license_refs(expression):
    return set(re.findall(r"LicenseRef-[A-Za-z0-9.-]+", expression or ""))


def conjunction(expressions):
    """One licence expression for EXPRESSIONS all together: each term that
    any of them ANDs, once; NOASSERTION and NONE, which say nothing, left
    out."""
    terms = []
    for expression in expressions:
        if expression in (None, "NOASSERTION", "NONE"):
            continue
        depth, term, alternatives = 0, [], False
        for token in LICENSE_TOKEN.findall(expression) + ["AND"]:
            if token == "AND" and depth == 0:
                text = " ".join(term).replace("( ", "(").replace(" )", ")")
                text = f"({text})" if alternatives else text
                if text not in terms:
                    terms.append(text)
                term, alternatives = [], False
                continue
            depth += (token == "(") - (token == ")")
            alternatives = alternatives or (token == "OR" and depth == 0)
            term.append(token)
    return " AND ".join(terms) or "NOASSERTION"


def distro():
    """This machine's Debian release as package URLs name it: debian-12."""
    fields = dict(line.split("=", 1) for line in
                  Path("/etc/os-release").read_text().splitlines() if "=" in line)
    return f"{fields['ID'].strip(chr(34))}-{fields['VERSION_ID'].strip(chr(34))}"


def purl_ref(purl):
    return {"referenceCategory": "PACKAGE-MANAGER", "referenceType": "purl",
            "referenceLocator": purl}


def deb_purl(name, version, arch):
    """A Debian package's purl, its name and version escaped as the purl
    libraries write them: '+' as %2B, an epoch's ':' as it is."""
    def escape(text):
        return urllib.parse.quote(text, safe=":")
    return purl_ref(f"pkg:deb/debian/{escape(name)}@{escape(version)}"
                    f"?arch={arch}&distro={distro()}")


def file_checksums(data):
    return [{"algorithm": "SHA1", "checksumValue": hashlib.sha1(data).hexdigest()},
            {"algorithm": "SHA256", "checksumValue": hashlib.sha256(data).hexdigest()}]


def dpkg_owner(path):
    """The Debian package that installed PATH, its version, and its source."""
    owner = subprocess.run(["dpkg-query", "-S", os.path.realpath(path)], check=True,
                           capture_output=True, text=True).stdout.split(":")[0]
    version, source = subprocess.run(
        ["dpkg-query", "-W", "-f", "${Version}\t${source:Package}", owner],
        check=True, capture_output=True, text=True).stdout.split("\t")
    return owner, version, source


def dpkg_field(package, field):
    return subprocess.run(["dpkg-query", "-W", "-f", f"${{{field}}}", package],
                          check=True, capture_output=True, text=True).stdout


class Document:
    def __init__(self, name, comment=None):
        self.name, self.comment = name, comment
        self.packages, self.files, self.relationships, self.extracted = [], [], [], {}
        self.contents = {}  # a package's SPDXID: the SHA1 and licence of each file it holds

    def package(self, ident, name, version, license_declared, supplier, refs=(), **more):
        """A package; its concluded licence is the declared one or, once it
        holds files, theirs."""
        self.packages.append({"SPDXID": ident, "name": name, "versionInfo": version,
                              "supplier": supplier,
                              "downloadLocation": more.pop("download", "NOASSERTION"),
                              "filesAnalyzed": False,
                              "licenseConcluded": license_declared,
                              "licenseDeclared": license_declared,
                              "copyrightText": more.pop("copyright", "NOASSERTION"), **more})
        if refs:
            self.packages[-1]["externalRefs"] = list(refs)
        return ident

    def file(self, package, name, data, license_concluded, license_in_file=None, comment=None):
        """A file that PACKAGE holds, as read: its analysis is the checksums
        and the licence."""
        ident = "SPDXRef-File-" + spdx_id(name)
        checksums = file_checksums(data)
        self.files.append({"SPDXID": ident, "fileName": "./" + name, "checksums": checksums,
                           "licenseConcluded": license_concluded,
                           "copyrightText": "NOASSERTION"})
        if license_in_file:
            self.files[-1]["licenseInfoInFiles"] = [license_in_file]
        if comment:
            self.files[-1]["comment"] = comment
        self.contents.setdefault(package, []).append((checksums[0]["checksumValue"],
                                                      license_concluded))
        self.relate(package, "CONTAINS", ident)
        return ident

    def concluded(self, package):
        """The licence of all the files PACKAGE holds."""
        return conjunction(license for _, license in self.contents.get(package, []))

    def relate(self, element, kind, other):
        self.relationships.append({"spdxElementId": element, "relationshipType": kind,
                                   "relatedSpdxElement": other})

    def json(self):
        # A package whose files were analysed has its verification code
        # (SPDX 2.3, 7.9: the SHA1 of its files' SHA1s in order) and
        # concludes their licences together.
        for package in self.packages:
            contents = self.contents.get(package["SPDXID"])
            if contents:
                sums = "".join(sorted(sha1 for sha1, _ in contents))
                package["filesAnalyzed"] = True
                package["packageVerificationCode"] = {
                    "packageVerificationCodeValue": hashlib.sha1(sums.encode()).hexdigest()}
                package["licenseConcluded"] = conjunction(license for _, license in contents)
        # Elements taken from another document could meet this one's.
        idents = [e["SPDXID"] for e in self.packages + self.files]
        twice = sorted({i for i in idents if idents.count(i) > 1})
        if twice:
            sys.exit(f"{self.name}: elements of one identifier: {', '.join(twice)}")
        epoch = int(os.environ.get("SOURCE_DATE_EPOCH") or time.time())
        document = {
            "spdxVersion": "SPDX-2.3",
            "dataLicense": "CC0-1.0",
            "SPDXID": "SPDXRef-DOCUMENT",
            "name": self.name,
            "creationInfo": {
                "created": time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(epoch)),
                "creators": ["Tool: regulation-scripts-sbom", SUPPLIER],
            } | ({"comment": self.comment} if self.comment else {}),
            "documentDescribes": [r["relatedSpdxElement"] for r in self.relationships
                                  if r["spdxElementId"] == "SPDXRef-DOCUMENT"
                                  and r["relationshipType"] == "DESCRIBES"],
            "packages": self.packages, "files": self.files, "relationships": self.relationships,
        }
        if self.extracted:
            document["hasExtractedLicensingInfos"] = [self.extracted[k] for k in sorted(self.extracted)]
        digest = hashlib.sha256(json.dumps(document, sort_keys=True).encode()).hexdigest()
        items = list(document.items())
        document = dict(items[:4] + [("documentNamespace", f"{NAMESPACE}{self.name}-{digest}")]
                        + items[4:])
        return json.dumps(document, indent=2, ensure_ascii=False) + "\n"


def package_checksums(data):
    return [{"algorithm": "SHA1", "checksumValue": hashlib.sha1(data).hexdigest()},
            {"algorithm": "SHA256", "checksumValue": hashlib.sha256(data).hexdigest()}]
