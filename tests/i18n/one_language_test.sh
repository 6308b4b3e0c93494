#!/usr/bin/env bash
# The command speaks one language: under QUILLET_LANG=zh_CN its help, a command's help and a whole
# conversion (stage lines, the closing line, a usage error) are Chinese, under en English. The
# English run fails on any Chinese character; the Chinese run on any word of four or more ASCII
# letters that is not a file name, an option, a placeholder in capitals or a name.
# usage: language_test.sh BIN_FOLDER HELP_FILE.chm
set -euo pipefail
bin=$1
chm=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work/tmp
mkdir -p "$TMPDIR"

for language in zh_CN en; do
    log=$work/$language.log
    export QUILLET_LANG=$language
    {
        "$bin/quillet" --help
        "$bin/quillet" convert --help
        "$bin/quillet" convert "$chm" -o "$work/$language.docx" 2>&1
        "$bin/quillet" convert "$work/missing.chm" 2>&1 || true
        "$bin/quillet" convert "$chm" --frobnicate 2>&1 || true
        "$bin/quillet" convert "$chm" --paper a5 2>&1 || true
        "$bin/quillet" convert "$chm" --title 2>&1 || true
    } >"$log"
done

/usr/bin/python3 - "$work/zh_CN.log" "$work/en.log" <<'PY'
import re, sys
chinese, english = (open(p, encoding="utf-8").read() for p in sys.argv[1:3])
cjk = re.compile(r"[\u2e80-\u9fff\uf900-\ufaff\uff00-\uffef\u3000-\u303f]")
bad = [line for line in english.splitlines() if cjk.search(line)]
assert not bad, "Chinese in the English run:\n" + "\n".join(bad)

# Names that stay as they are in every language, and the commands one types.
names = {"Quillet", "quillet", "Word", "LibreOffice", "JSON", "HTML", "Ctrl", "SIGTERM",
         "convert", "contents", "distill", "info", "help", "Arial"}
bad = []
for line in chinese.splitlines():
    for token in re.split(r"[\s\u2e80-\u9fff\uf900-\ufaff\uff00-\uffef\u3000-\u303f]+", line):
        token = token.strip("()'\"")
        # Options, file names and paths, value lists, format placeholders, sizes.
        if not token or token.startswith("-") or re.search(r"[./|=\[\]%:,0-9]", token):
            continue
        for word in re.findall(r"[A-Za-z]{4,}", token):
            if word.isupper() or word in names:
                continue
            bad.append(f"{word!r} in: {line}")
assert not bad, "English in the Chinese run:\n" + "\n".join(bad)
assert "已写入" in chinese and "Wrote " in english, (chinese[-400:], english[-400:])
print("one language in each run")
PY
