#!/usr/bin/env bash
# quillet convert with several help files: a folder of them and a missing one, two at a time; the
# summary matches the files and only whole documents are written. Then a batch stopped with
# SIGTERM leaves nothing of its unfinished conversions. -O names a folder that must exist unless
# --mkdir is given. And --json-progress of a batch: one stream of events, each naming its file.
# usage: batch_test.sh BIN_FOLDER A.chm B.chm C.chm
set -euo pipefail
bin=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work/tmp
mkdir -p "$TMPDIR" "$work/shelf"
for chm in "$@"; do cp "$chm" "$work/shelf/"; done
echo "not a help file" >"$work/shelf/notes.txt"

nothing_left() {
    [[ -z $(ls -A "$TMPDIR") ]] || { echo "left in the temporary folder: $(ls -A "$TMPDIR")"; exit 1; }
    local stray
    stray=$(ls -A "$work/out" 2>/dev/null | grep -v '\.docx$' || true)
    [[ -z $stray ]] || { echo "left beside the documents: $stray"; exit 1; }
}

# Without --mkdir, a missing output folder is an error and nothing is made.
status=0
"$bin/quillet" convert "$work/shelf" -O "$work/out" 2>"$work/nofolder.log" || status=$?
[[ $status == 1 && ! -e $work/out ]] || { cat "$work/nofolder.log"; echo "status $status"; exit 1; }
grep -q "there is no such folder (--mkdir creates it)" "$work/nofolder.log" || {
    cat "$work/nofolder.log"
    exit 1
}

# A folder of three and a file that is not there: three documents, one failure, status 1.
status=0
"$bin/quillet" convert "$work/shelf" "$work/missing.chm" -O "$work/out" --mkdir -j 2 </dev/null \
    >/dev/null 2>"$work/batch.log" || status=$?
[[ $status == 1 ]] || { cat "$work/batch.log"; echo "status $status, not 1"; exit 1; }
grep -q "^3 converted, 1 failed, 0 cancelled$" "$work/batch.log" || {
    cat "$work/batch.log"
    echo "the summary does not match the files"
    exit 1
}
grep -q "failed: $work/missing.chm: there is no such file" "$work/batch.log" || {
    cat "$work/batch.log"
    echo "the failure does not say why"
    exit 1
}
for chm in "$@"; do
    name=$(basename "$chm" .chm)
    unzip -p "$work/out/$name.docx" word/document.xml | grep -q "<w:body>" || {
        echo "no whole document for $name"
        exit 1
    }
done
nothing_left

# Stopped: the parent alone gets SIGTERM and passes it on; status 130, nothing half-done. A long
# shelf, so that some are still waiting when the signal comes.
rm -rf "$work/out"
mkdir "$work/long"
for n in $(seq 1 12); do cp "$1" "$work/long/copy-$n.chm"; done
"$bin/quillet" convert "$work/long" -O "$work/out" --mkdir -j 2 </dev/null >/dev/null \
    2>"$work/stopped.log" &
batch=$!
# Once a conversion has begun its first stage, the batch has its signal handlers in place.
for _ in $(seq 1 300); do
    grep -q ": unpack$" "$work/stopped.log" 2>/dev/null && break
    sleep 0.1
done
kill -TERM "$batch"
status=0
wait "$batch" || status=$?
[[ $status == 130 ]] || { cat "$work/stopped.log"; echo "status $status, not 130"; exit 1; }
grep -qE "^[0-9]+ converted, 0 failed, [1-9][0-9]* cancelled$" "$work/stopped.log" || {
    cat "$work/stopped.log"
    echo "the summary does not tell the cancelled ones"
    exit 1
}
nothing_left
for document in "$work"/out/*.docx; do
    [[ -e $document ]] || continue
    unzip -tq "$document" >/dev/null || { echo "a partial document: $document"; exit 1; }
done

# A batch with --json-progress: only JSON lines, each naming its help file; each converted file
# starts and is done, the missing one has its error.
status=0
"$bin/quillet" convert "$1" "$2" "$work/missing.chm" -O "$work/out" -j 2 --json-progress \
    </dev/null >/dev/null 2>"$work/json.log" || status=$?
[[ $status == 1 ]] || { cat "$work/json.log"; echo "status $status, not 1"; exit 1; }
/usr/bin/python3 - "$work/json.log" "$1" "$2" "$work/missing.chm" <<'PY'
import json, sys
lines = open(sys.argv[1], encoding="utf-8").read().splitlines()
events = [json.loads(line) for line in lines]
by_file = {}
for e in events:
    assert {"event", "stage", "percent", "message", "file"} <= set(e), e
    by_file.setdefault(e["file"], []).append(e["event"])
for converted in sys.argv[2:4]:
    kinds = by_file[converted]
    assert kinds[0] == "start" and kinds[-1] == "done", (converted, kinds)
assert by_file[sys.argv[4]] == ["error"], by_file[sys.argv[4]]
print(len(events), "events")
PY
nothing_left
echo "batch and progress as expected"
