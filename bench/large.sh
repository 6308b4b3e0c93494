#!/usr/bin/env bash
# Converts a large real help file, the Lazarus component library reference lcl.chm (16 MB, about
# 20,000 pages; Debian package lazarus-doc-2.2), and prints the wall and CPU time, the peak
# memory, the stage split, and the time of quillet-hh alone on the same file (the unpacking
# floor). The package is downloaded once into the cache folder (default ~/.cache/quillet-bench).
# It ends with the ratios the conversion is held to: the whole conversion against quillet-hh
# alone, the peak memory, CPU time over wall time, and how the generated help files of 20,000 and
# 5,000 topics compare in time and memory (bench/make_project.sh).
# usage: bench/large.sh [BIN_FOLDER] [CACHE_FOLDER]
set -euo pipefail
bin=${1:-$(cd "$(dirname "$0")/.." && pwd)/build/release/bin}
cache=${2:-${XDG_CACHE_HOME:-$HOME/.cache}/quillet-bench}
mkdir -p "$cache"
chm=$(find "$cache" -name lcl.chm -print -quit)
if [[ -z $chm ]]; then
    (cd "$cache" && apt-get download lazarus-doc-2.2 >/dev/null)
    dpkg -x "$(ls "$cache"/lazarus-doc-2.2_*.deb | head -1)" "$cache/extracted"
    chm=$(find "$cache/extracted" -name lcl.chm -print -quit)
fi
[[ -n $chm ]] || { echo "lcl.chm is not in the package"; exit 1; }
echo "help file: $chm, $(stat -c %s "$chm") bytes"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/measure.sh"
measure_conversion "$bin" "$chm" "$work"
echo "document: $(stat -c %s "$work/converted.docx") bytes"

large_wall=$wall large_cpu=$cpu large_peak=$peak large_hh=$hh_wall
for topics in 5000 20000; do
    "$(dirname "$0")/make_project.sh" "$topics" "$work/p$topics" >/dev/null
    echo "generated $topics topics:"
    measure_conversion "$bin" "$work/p$topics/bench.chm" "$work/g$topics" >/dev/null
    echo "  $wall s wall, peak $((peak / 1024)) MiB"
    eval "wall_$topics=$wall peak_$topics=$peak"
done
awk -v w="$large_wall" -v h="$large_hh" -v c="$large_cpu" -v p="$large_peak" \
    -v w5="$wall_5000" -v w20="$wall_20000" -v p5="$peak_5000" -v p20="$peak_20000" 'BEGIN {
    printf "ratios: whole / quillet-hh %.1f (at most 5); peak %.0f MiB (at most 300); ", w / h, p / 1024
    printf "CPU / wall %.2f (at least 1.7); 20,000 / 5,000 topics: time %.2f (at most 4.2), ", c / w, w20 / w5
    printf "memory %.2f (at most 4)\n", p20 / p5
}'
