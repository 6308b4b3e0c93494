#!/usr/bin/env bash
# Converts help files into .docx and into PDF side by side and prints, for each, the pages, the
# wall time and the peak memory of each conversion and the PDF's ratios to the .docx. With
# --libreoffice the PDF of LibreOffice (--pdf-engine libreoffice) is timed too. A number instead
# of a file converts a generated help file of that many topics (bench/make_project.sh).
# usage: bench/pdf_bench.sh [--libreoffice] BIN_FOLDER FILE.chm|N...
set -euo pipefail
libreoffice=0
if [[ ${1:-} == --libreoffice ]]; then
    libreoffice=1
    shift
fi
bin=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work/tmp
mkdir -p "$TMPDIR"

# Runs one conversion; sets `wall` (s) and `peak` (KB).
timed() {
    local out=$1
    shift
    /usr/bin/time -f "%e %M" -o "$work/time" "$bin/quillet" convert "$@" -o "$out" \
        </dev/null >/dev/null 2>"$work/log" || {
        cat "$work/log" >&2
        return 1
    }
    read -r wall peak <"$work/time"
}

printf '%-40s %6s %9s %9s %9s %9s %6s %6s' file pages docx_s docx_MB pdf_s pdf_MB time× mem×
((libreoffice)) && printf ' %9s %9s' lo_s lo_MB
echo
for item in "$@"; do
    if [[ $item =~ ^[0-9]+$ ]]; then
        "$(dirname "$0")/make_project.sh" "$item" "$work/p$item" >/dev/null
        chm=$work/p$item/bench.chm
        name="generated $item topics"
    else
        chm=$item
        name=$(basename "$item" .chm)
    fi
    timed "$work/out.docx" "$chm"
    docx_wall=$wall docx_peak=$peak
    timed "$work/out.pdf" "$chm"
    pdf_wall=$wall pdf_peak=$peak
    pages=$(pdfinfo "$work/out.pdf" | awk '/^Pages:/ {print $2}')
    printf '%-40s %6s %9s %9.0f %9s %9.0f %6.2f %6.2f' "${name:0:40}" "$pages" "$docx_wall" \
        "$((docx_peak / 1024))" "$pdf_wall" "$((pdf_peak / 1024))" \
        "$(awk -v a="$pdf_wall" -v b="$docx_wall" 'BEGIN {print (b > 0 ? a / b : 0)}')" \
        "$(awk -v a="$pdf_peak" -v b="$docx_peak" 'BEGIN {print a / b}')"
    if ((libreoffice)); then
        timed "$work/lo.pdf" "$chm" --pdf-engine libreoffice
        printf ' %9s %9.0f' "$wall" "$((peak / 1024))"
    fi
    echo
    rm -f "$work/out.docx" "$work/out.pdf" "$work/lo.pdf"
done
