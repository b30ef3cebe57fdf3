// Reads each SPDX JSON document named on the command line with SPDX's own Go
// library (tools-golang, as Debian packages it) and validates it as far as
// that library can: the document must parse into its SPDX 2.3 model, every
// relationship must name an element of the document, the document must
// describe a package, and the tag-value form the library writes of it must
// read back with the same elements. What the library leaves unchecked,
// scripts/release/spdx_check.py checks.
//
//	spdx_validate DOCUMENT.spdx.json...
//
// Prints one line a document and exits 1 if any fails.
package main

import (
	"bytes"
	"fmt"
	"os"

	spdxjson "github.com/spdx/tools-golang/json"
	"github.com/spdx/tools-golang/spdx"
	"github.com/spdx/tools-golang/spdxlib"
	"github.com/spdx/tools-golang/tagvalue"
)

func validate(path string) (*spdx.Document, error) {
	file, err := os.Open(path)
	if err != nil {
		return nil, err
	}
	defer file.Close()
	doc, err := spdxjson.Read(file)
	if err != nil {
		return nil, fmt.Errorf("not read as SPDX: %w", err)
	}
	// The reader takes older versions too, and converts them.
	if doc.SPDXVersion != spdx.Version {
		return nil, fmt.Errorf("spdxVersion %q", doc.SPDXVersion)
	}
	if err := spdxlib.ValidateDocument(doc); err != nil {
		return nil, err
	}
	if _, err := spdxlib.GetDescribedPackageIDs(doc); err != nil {
		return nil, err
	}
	// The tag-value reader is the library's strictest: it rejects suppliers,
	// checksums and references that the JSON reader lets through as text.
	var text bytes.Buffer
	if err := tagvalue.Write(doc, &text); err != nil {
		return nil, fmt.Errorf("not written as tag-value: %w", err)
	}
	back, err := tagvalue.Read(&text)
	if err != nil {
		return nil, fmt.Errorf("its tag-value form does not read back: %w", err)
	}
	if len(back.Packages) != len(doc.Packages) || len(back.Files) != len(doc.Files) {
		return nil, fmt.Errorf("its tag-value form reads back as %d packages and %d files, not %d and %d",
			len(back.Packages), len(back.Files), len(doc.Packages), len(doc.Files))
	}
	return doc, nil
}

func main() {
	if len(os.Args) < 2 {
		fmt.Fprintln(os.Stderr, "usage: spdx_validate DOCUMENT.spdx.json...")
		os.Exit(2)
	}
	failed := false
	for _, path := range os.Args[1:] {
		doc, err := validate(path)
		if err != nil {
			fmt.Printf("%s: %v\n", path, err)
			failed = true
			continue
		}
		fmt.Printf("%s: %d packages, %d files, %d relationships, valid to SPDX's tools-golang\n",
			path, len(doc.Packages), len(doc.Files), len(doc.Relationships))
	}
	if failed {
		os.Exit(1)
	}
}
