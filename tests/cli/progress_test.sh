#!/usr/bin/env bash
# What quillet convert says while it works: on a terminal of 40 columns a bar that never wraps;
# off a terminal a line per stage; -v a line per progress text; -q nothing but errors;
# --json-progress start, progress and done events, or an error event when it fails.
# usage: progress_test.sh BIN_FOLDER HELP_FILE.chm
set -euo pipefail
bin=$1
chm=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work/tmp
mkdir -p "$TMPDIR"
fail() {
    echo "progress_test: $*" >&2
    exit 1
}

# A terminal 40 columns wide: every redrawn line fits in 39.
script -qec "stty cols 40; '$bin/quillet' convert '$chm' -o '$work/t.docx'" /dev/null \
    >"$work/terminal.log" </dev/null || fail "the run on a terminal failed: $(cat "$work/terminal.log")"
longest=$(tr '\r' '\n' <"$work/terminal.log" | sed 's/\x1b\[K//g' |
    LC_ALL=C.UTF-8 awk '{ if (length($0) > m) m = length($0) } END { print m + 0 }')
((longest <= 39)) || fail "a progress line of $longest columns on a 40-column terminal"
grep -aq "100%" "$work/terminal.log" || fail "no bar: $(cat "$work/terminal.log")"

# Off a terminal: the stages, one line each; with -v every text; with -q nothing at all.
"$bin/quillet" convert "$chm" -o "$work/a.docx" 2>"$work/plain.log" >/dev/null
grep -q "Decompiling" "$work/plain.log" || fail "no stage lines: $(cat "$work/plain.log")"
! grep -q "Processing (" "$work/plain.log" || fail "a line per topic off a terminal"
(($(wc -l <"$work/plain.log") <= 6)) || fail "more lines than stages: $(cat "$work/plain.log")"
"$bin/quillet" convert "$chm" -o "$work/a.docx" -v 2>"$work/verbose.log" >/dev/null
grep -q "Processing (" "$work/verbose.log" || fail "-v does not show each text"
"$bin/quillet" convert "$chm" -o "$work/a.docx" -q >"$work/quiet.out" 2>"$work/quiet.log"
[[ ! -s $work/quiet.out && ! -s $work/quiet.log ]] ||
    fail "-q said something: $(cat "$work/quiet.out" "$work/quiet.log")"
status=0
"$bin/quillet" convert "$work/missing.chm" -q 2>"$work/quiet-error.log" || status=$?
[[ $status == 1 ]] && grep -q "no such file" "$work/quiet-error.log" || fail "-q hid an error"

# JSON: start first, done last with the output, progress between; a failure is an error event.
"$bin/quillet" convert "$chm" -o "$work/j.docx" --json-progress 2>"$work/json.log" >/dev/null
status=0
"$bin/quillet" convert "$work/missing.chm" --json-progress 2>"$work/json-error.log" || status=$?
[[ $status == 1 ]] || fail "a missing help file gave status $status"
/usr/bin/python3 - "$work/json.log" "$work/json-error.log" "$work/j.docx" <<'PY'
import json, sys
events = [json.loads(l) for l in open(sys.argv[1], encoding="utf-8").read().splitlines()]
kinds = [e["event"] for e in events]
assert kinds[0] == "start" and kinds[-1] == "done", kinds
assert set(kinds[1:-1]) == {"progress"}, kinds
for e in events:
    assert {"event", "stage", "percent", "message", "output"} <= set(e), e
    assert e["stage"] in ("start", "unpack", "distill", "document", "save"), e
    assert 0 <= e["percent"] <= 100, e
assert events[-1]["output"] == sys.argv[3] and events[-1]["percent"] == 100, events[-1]
assert set(e["stage"] for e in events if e["message"] == "Decompiling...") == {"unpack"}
errors = [json.loads(l) for l in open(sys.argv[2], encoding="utf-8").read().splitlines()]
assert [e["event"] for e in errors] == ["error"], errors
assert "no such file" in errors[0]["message"], errors
PY
[[ -z $(ls -A "$TMPDIR") ]] || fail "left in the temporary folder: $(ls -A "$TMPDIR")"
echo "progress as expected"
