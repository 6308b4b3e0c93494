#!/usr/bin/env bash
# Text in every script comes out of Quillet's PDF as the characters it is: for each help file,
# pdftotext (a reader not written here) finds every contents entry's title and a sample of the
# body paragraphs of the .docx made from the same help file, and qpdf's check passes.
# usage: pdf_scripts_test.sh BIN_FOLDER FILE.chm...
set -euo pipefail
bin=$1
shift
for tool in qpdf pdftotext; do
    command -v $tool >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 0; }
done
/usr/bin/python3 -c "import docx" 2>/dev/null || { echo "SKIPPED: python3-docx is not installed"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work/tmp
mkdir -p "$TMPDIR"

status=0
for chm in "$@"; do
    name=$(basename "$chm" .chm)
    "$bin/quillet" convert "$chm" -o "$work/$name.docx" </dev/null >/dev/null 2>"$work/log" &&
        "$bin/quillet" convert "$chm" -o "$work/$name.pdf" </dev/null >/dev/null 2>>"$work/log" || {
        cat "$work/log"
        echo "$name: the conversion failed"
        status=1
        continue
    }
    qpdf --check "$work/$name.pdf" >"$work/check.log" || {
        cat "$work/check.log"
        status=1
    }
    "$bin/quillet" contents "$chm" --json >"$work/$name.json"
    "$bin/quillet" info "$chm" --json >"$work/$name.json.title"
    pdftotext "$work/$name.pdf" "$work/$name.txt"
    /usr/bin/python3 - "$work/$name.docx" "$work/$name.json" "$work/$name.txt" "$name" <<'PYTHON' || status=1
import json, sys, unicodedata
import docx
from docx.oxml.ns import qn

docx_path, contents_path, text_path, name = sys.argv[1:]

def squeeze(text):
    # Lines break anywhere and readers may compose accents: compare without spaces, composed.
    return "".join(unicodedata.normalize("NFC", text).split())

# The body text of the pages, without what the header (the title) and the footer (the page's
# number) put between the halves of a paragraph that a page ends.
document_title = json.load(open(contents_path + ".title"))["title"].strip()
lines = [l for page in open(text_path, encoding="utf-8").read().split("\f")
         for l in page.splitlines() if l.strip() != document_title and not l.strip().isdigit()]
pdf_text = squeeze("\n".join(lines))
failures = []
titles = [e["topic"] for e in json.load(open(contents_path))]
for entry in titles:
    if squeeze(entry) not in pdf_text:
        failures.append("title %r" % entry)
# A paragraph's text, links included (python-docx's own text leaves out what links hold).
def text_of(paragraph):
    return "".join(t.text or "" for t in paragraph._p.iter(qn("w:t")))
# Lines with tabs (the contents, the index) are compared through the titles.
def has_tab(paragraph):
    return any(child.tag == qn("w:tab") for r in paragraph._p.iter(qn("w:r")) for child in r)
paragraphs = [text_of(p) for p in docx.Document(docx_path).paragraphs if not has_tab(p)]
# pdftotext reads text set apart by a wide gap as two columns: such lines are left out.
# The cover's title is the header's too.
paragraphs = [t for t in paragraphs if len(t.strip()) >= 8 and t.strip() != document_title and
              "  " not in t.replace("\xa0", " ")]
step = max(1, len(paragraphs) // 40)
sample = paragraphs[::step]
for text in sample:
    if squeeze(text) not in pdf_text:
        failures.append("paragraph %r" % text[:80])
for f in failures[:10]:
    print("%s: not in the PDF's text: %s" % (name, f))
print("%s: %d titles, %d of %d paragraphs sampled, %d missing"
      % (name, len(titles), len(sample), len(paragraphs), len(failures)))
sys.exit(1 if failures else 0)
PYTHON
done
exit $status
