#!/usr/bin/env bash
# PDF output end to end, drawn by Quillet (without LibreOffice on the machine's path) and, when
# LibreOffice is installed, by LibreOffice (--pdf-engine libreoffice). In both: every heading of the
# contents is a bookmark of the PDF, in order and nested as the contents nest; the table of
# contents gives each heading the page number that the footer prints on the page the bookmark
# leads to; and nothing is left beside the PDF or in the temporary folder. Quillet's own PDF also
# passes qpdf's check, has the help file's title, and each line of its contents links to the top
# of its heading. Without LibreOffice, --pdf-engine libreoffice says what to install and writes
# nothing.
# usage: pdf_output_test.sh BIN_FOLDER FILE.chm
set -euo pipefail
bin=$1
chm=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work/tmp
mkdir -p "$TMPDIR"

for tool in qpdf pdftotext pdfinfo; do
    if ! command -v $tool >/dev/null; then
        echo "SKIPPED: $tool is not installed"
        exit 0
    fi
done

# No LibreOffice: its engine gives a clear error and writes nothing; ours needs none.
mkdir -p "$work/none"
if QUILLET_SOFFICE=$work/no-soffice "$bin/quillet" convert "$chm" -o "$work/none/none.pdf" \
    --pdf-engine libreoffice </dev/null >/dev/null 2>"$work/none.log"; then
    echo "converted to PDF with LibreOffice's engine without LibreOffice"
    exit 1
fi
grep -q "install LibreOffice (Debian package libreoffice-writer)" "$work/none.log" || {
    cat "$work/none.log"
    echo "the error does not say what to install"
    exit 1
}
[[ -z $(ls -A "$work/none") ]] || { echo "left behind: $(ls -A "$work/none")"; exit 1; }

# Converts into $work/ENGINE/document.pdf and checks what both engines promise.
convert_and_check() {
    local engine=$1
    shift
    local out=$work/$engine
    mkdir -p "$out"
    "$bin/quillet" convert "$chm" -o "$out/document.pdf" --pdf-engine "$engine" "$@" \
        </dev/null >/dev/null 2>"$work/$engine.log" || {
        cat "$work/$engine.log"
        exit 1
    }
    [[ $(ls -A "$out") == document.pdf ]] || { echo "$engine: beside the PDF: $(ls -A "$out")"; exit 1; }
    [[ -z $(ls -A "$TMPDIR") ]] || { echo "$engine: left in the temporary folder: $(ls -A "$TMPDIR")"; exit 1; }
    qpdf --json --json-key=outlines "$out/document.pdf" >"$work/outlines.json"
    /usr/bin/python3 - "$out/document.pdf" "$work/outlines.json" "$engine" <<'PYTHON'
import json, re, subprocess, sys

pdf, engine = sys.argv[1], sys.argv[3]
failures = []

def expect(condition, what):
    if not condition:
        failures.append(engine + ": " + what)

def page_text(page):
    return subprocess.run(["pdftotext", "-layout", "-f", str(page), "-l", str(page), pdf, "-"],
                          check=True, capture_output=True, text=True).stdout

# The bookmarks, depth first: (depth, title, physical page).
bookmarks = []
def walk(items, depth):
    for item in items:
        bookmarks.append((depth, item["title"].strip(), item["destpageposfrom1"]))
        walk(item["kids"], depth + 1)
walk(json.load(open(sys.argv[2]))["outlines"], 0)
expect(len(bookmarks) >= 3, "too few bookmarks: %r" % bookmarks)

# The table of contents: "2.1 Installing.......3", indented by level.
contents = {}
for page in range(1, 4):
    for line in page_text(page).splitlines():
        m = re.match(r"^( *)(\S.*?)[ .]*\.{3,} *(\d+)$", line)
        if m:
            contents[m.group(2).strip()] = int(m.group(3))
expect(contents, "no table of contents with page numbers on the first pages")

# The number the footer prints on a page: its last line that is a number alone.
def footer_number(page):
    numbers = [l.strip() for l in page_text(page).splitlines() if re.fullmatch(r" *\d+ *", l)]
    return int(numbers[-1]) if numbers else None

# The contents list the first three heading levels, as conversions make them by default.
bookmarks = [b for b in bookmarks if b[0] < 3]
for depth, title, page in bookmarks:
    expect(title in contents, "bookmark %r is not in the table of contents" % title)
    if title in contents:
        expect(contents[title] == footer_number(page),
               "%r: the contents say page %d, its bookmark leads to a page numbered %r"
               % (title, contents[title], footer_number(page)))
    expect(title in page_text(page), "%r is not on the page its bookmark leads to (%d)"
           % (title, page))
expect([t for _, t, _ in bookmarks] == list(contents),
       "bookmarks %r and contents %r differ in order" % ([t for _, t, _ in bookmarks], list(contents)))
expect(any(d > 0 for d, _, _ in bookmarks), "the bookmarks do not nest")

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
PYTHON
}

# Quillet's own drawing, with no LibreOffice to be found.
QUILLET_SOFFICE=$work/no-soffice convert_and_check quillet
pdf=$work/quillet/document.pdf
qpdf --check "$pdf" >"$work/check.log" || { cat "$work/check.log"; exit 1; }
title=$("$bin/quillet" info "$chm" --json | /usr/bin/python3 -c 'import json, sys; print(json.load(sys.stdin)["title"])')
pdfinfo "$pdf" | grep -qxF "Title:           $title" || {
    pdfinfo "$pdf"
    echo "the PDF's title is not the help file's ($title)"
    exit 1
}
# Each line of the contents links to a place whose first line of text is its heading.
qpdf --json=2 "$pdf" >"$work/pdf.json"
pdfinfo -dests "$pdf" >"$work/dests.txt"
/usr/bin/python3 - "$pdf" "$work/pdf.json" "$work/dests.txt" <<'PYTHON'
import json, re, subprocess, sys

pdf = sys.argv[1]
document = json.load(open(sys.argv[2]))
objects = document["qpdf"][1]
# Named destinations: name -> (page, top).
dests = {}
for line in open(sys.argv[3]):
    m = re.match(r'^\s*(\d+) \[ XYZ\s+\S+\s+(\S+) .*\] "(.*)"$', line)
    if m:
        dests[m.group(3)] = (int(m.group(1)), float(m.group(2)))

def text_below(page, top, height, width):
    # pdftotext's area counts from the page's top left corner, at 72 pixels to the inch.
    return subprocess.run(["pdftotext", "-f", str(page), "-l", str(page), "-x", "0", "-y",
                           str(int(height - top)), "-W", str(int(width)), "-H", "40", pdf, "-"],
                          check=True, capture_output=True, text=True).stdout.strip()

failures = []
page_size = {}
contents_page = None
for number, page in enumerate(document["pages"], 1):
    if "Table of Contents" in subprocess.run(["pdftotext", "-f", str(number), "-l", str(number),
                                              pdf, "-"], capture_output=True, text=True).stdout:
        contents_page = (number, page)
        break
if not contents_page:
    failures.append("no page with the contents")
else:
    number, page = contents_page
    page_object = objects["obj:" + page["object"]]["value"]
    width, height = page_object["/MediaBox"][2], page_object["/MediaBox"][3]
    links = [objects["obj:" + a]["value"] for a in page_object.get("/Annots", [])]
    names = [l["/Dest"][2:] for l in links if l.get("/Subtype") == "/Link" and "/Dest" in l]
    entries = [l for l in subprocess.run(["pdftotext", "-layout", "-f", str(number), "-l",
                                          str(number), pdf, "-"], capture_output=True,
                                         text=True).stdout.splitlines() if re.search(r"\.{3,} *\d+$", l)]
    if len(set(names)) != len(entries):
        failures.append("%d contents lines, links to %d places" % (len(entries), len(set(names))))
    for name in sorted(set(names)):
        if name not in dests:
            failures.append("a link to %r, which is no destination" % name)
            continue
        target, top = dests[name]
        below = text_below(target, top, height, width)
        titles = [re.sub(r"[ .]*\.{3,} *\d+$", "", e).strip() for e in entries]
        if not any(below.startswith(t) for t in titles):
            failures.append("a contents link leads to page %d where %r stands, no heading"
                            % (target, below[:60]))
for f in failures:
    print(f)
sys.exit(1 if failures else 0)
PYTHON
echo "quillet: $(qpdf --show-npages "$pdf") pages, bookmarks, contents and their links agree"

if command -v soffice >/dev/null; then
    convert_and_check libreoffice
    echo "libreoffice: $(qpdf --show-npages "$work/libreoffice/document.pdf") pages, bookmarks and contents agree"
else
    echo "(LibreOffice is not installed: its PDF engine is not checked)"
fi
