# Sourced by the benchmark scripts: times quillet-hh alone (the unpacking floor) and a whole
# conversion of one help file, printing wall and CPU time, peak memory and the stage split, and
# leaving the figures in hh_wall, wall, cpu (user + system, s) and peak (KB).
# usage: measure_conversion BIN_FOLDER FILE.chm WORK_FOLDER
measure_conversion() {
    local bin=$1 chm=$2 work=$3
    export TMPDIR=$work/tmp
    mkdir -p "$TMPDIR"
    /usr/bin/time -f "quillet-hh alone: %e s wall, %U+%S s CPU, peak %M KB" -o "$work/hh.time" \
        "$bin/quillet-hh" -decompile "$work/unpacked" "$chm" >/dev/null 2>"$work/hh.log" || {
        cat "$work/hh.log"
        return 1
    }
    cat "$work/hh.time"
    hh_wall=$(sed -n 's/^quillet-hh alone: \([0-9.]*\) s wall.*/\1/p' "$work/hh.time")
    rm -rf "$work/unpacked"
    /usr/bin/time -f "convert: %e s wall, %U+%S s CPU, peak %M KB" -o "$work/convert.time" \
        "$bin/quillet" convert "$chm" -o "$work/converted.docx" --timings </dev/null >/dev/null \
        2>"$work/convert.log" || {
        cat "$work/convert.log"
        return 1
    }
    grep -E '^timings:' "$work/convert.log"
    cat "$work/convert.time"
    read -r wall cpu peak < <(sed -n \
        's/^convert: \([0-9.]*\) s wall, \([0-9.]*\)+\([0-9.]*\) s CPU, peak \([0-9]*\) KB/\1 \2+\3 \4/p' \
        "$work/convert.time")
    cpu=$(awk -v s="$cpu" 'BEGIN { split(s, p, "+"); print p[1] + p[2] }')
}
