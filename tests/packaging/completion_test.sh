#!/usr/bin/env bash
# The bash completion of quillet (packaging/completion/quillet.bash), called as bash calls it:
# COMP_WORDS and COMP_CWORD set, then the function, whose COMPREPLY is what a Tab offers. Also
# every option that `quillet --help` lists for a command is offered after that command, and
# named in the zsh completion, so that a new option is not forgotten there.
# usage: tests/packaging/completion_test.sh QUILLET_BINARY
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
quillet=$(realpath "${1:?usage: completion_test.sh QUILLET_BINARY}")
bash_completion=$top/packaging/completion/quillet.bash
zsh_completion=$top/packaging/completion/_quillet
work=$(mktemp -d "${TMPDIR:-/tmp}/quillet-completion-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
    echo "completion_test: $*" >&2
    failures=$((failures + 1))
}

# shellcheck source=../../packaging/completion/quillet.bash
source "$bash_completion"
complete -p quillet | grep -q -- '-F _quillet' || fail "the completion is not bound to quillet"

# offers WORD...: what completing the last WORD offers after the others, sorted, on one line.
offers() {
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMPREPLY=()
    _quillet
    ((${#COMPREPLY[@]} == 0)) || printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd ' '
}

# A folder with help files, documents and other files: the completion names files from it.
cd "$work"
mkdir sub
touch guide.chm OLD.CHM notes.txt guide.docx guide.pdf

# What is typed (the last word is the one completed; bash splits "--opt=value" at the '=')
# and what must be offered.
cases=(
    'quillet con|contents convert'
    'quillet |contents convert distill info'
    'quillet -|--help --version -V -h'
    'quillet convert --pdf-|--pdf-engine'
    'quillet convert --pdf-engine |libreoffice quillet'
    'quillet convert --pdf-engine = |libreoffice quillet'
    'quillet convert guide.chm --paper = a|a3 a4'
    'quillet convert --format |doc docx pdf'
    'quillet convert guide.chm --new-page |chapter never topic'
    'quillet convert --title |'
    'quillet info --|--help --json'
    'quillet info |OLD.CHM guide.chm sub'
    'quillet convert guide.chm -o |guide.docx guide.pdf sub'
    'quillet convert guide.chm --title "A title" |OLD.CHM guide.chm sub'
    'quillet distill guide.chm |sub'
    'quillet distill guide.chm out |'
)
for case in "${cases[@]}"; do
    typed=${case%%|*}
    expected=$(tr ' ' '\n' <<<"${case#*|}" | LC_ALL=C sort | paste -sd ' ')
    # The words typed: split at blanks outside quotes; a trailing blank starts an empty word.
    eval "words=($typed)"
    [[ $typed == *' ' ]] && words+=('')
    got=$(offers "${words[@]}")
    [[ $got == "$expected" ]] || fail "'$typed' offers '$got', not '$expected'"
done

# Every option of every command in --help is offered after the command and named in the zsh
# completion; the program's own options after quillet alone.
"$quillet" --help >"$work/help.txt"
section=''
while IFS= read -r line; do
    if [[ $line =~ ^Options\ of\ ([a-z]+) ]]; then
        section=${BASH_REMATCH[1]}
    elif [[ $line == Options:* ]]; then
        section=quillet
    elif [[ -n $section && $line =~ ^\ \ (-[^ ]*(,\ -[^ ]*)*) ]]; then
        for option in ${BASH_REMATCH[1]//,/}; do
            echo "$section $option"
        done
    fi
done <"$work/help.txt" >"$work/options"
[[ $(wc -l <"$work/options") -gt 30 ]] || fail "no options read from quillet --help"
while read -r command option; do
    if [[ $command == quillet ]]; then
        offered=$(offers quillet -)
    else
        offered=$(offers quillet "$command" -)
    fi
    [[ " $offered " == *" $option "* ]] ||
        fail "'quillet $command -' does not offer $option, which --help lists"
    grep -qE -- "(^|['{,(])$option([=+\[',}]|$)" "$zsh_completion" ||
        fail "the zsh completion does not name $option"
done <"$work/options"

if command -v zsh >/dev/null; then
    zsh -n "$zsh_completion" || fail "the zsh completion does not parse"
fi

((failures == 0)) || exit 1
echo "completion_test: the completions are sound"
