# bash completion for quillet: its commands, each command's options and their values, help files
# (.chm) and folders where a help file goes, documents (.docx, .doc, .pdf) after -o.
# Installed as /usr/share/bash-completion/completions/quillet; the options are those of
# src/cli/command_line.cpp, and tests/packaging/deb_test.sh checks that --help lists none that
# is missing here.

_quillet_limits='--max-size --max-page-size --max-entries'

# Sets COMPREPLY to the words of $1 that start with $2.
_quillet_words() {
    local IFS=$' \t\n'
    COMPREPLY=($(compgen -W "$1" -- "$2"))
}

# Sets COMPREPLY to the folders that start with $1, and the files that start with it and end in
# one of the patterns after it.
_quillet_files() {
    local cur=$1 pattern IFS=$'\n'
    shift
    compopt -o filenames 2>/dev/null || : # fails outside a completion, as when a test calls it
    COMPREPLY=($(compgen -d -- "$cur"))
    for pattern; do
        COMPREPLY+=($(compgen -f -X "!*.$pattern" -- "$cur"))
    done
}

_quillet() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev='' command='' word i
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    # bash splits "--paper=a4" at the '=' (COMP_WORDBREAKS): "--paper" "=" "a4".
    if [[ $cur == = ]]; then
        cur=''
    elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    fi
    COMPREPLY=()

    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        case $word in
        info | contents | distill | convert)
            command=$word
            break
            ;;
        esac
    done
    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            _quillet_words '-h --help -V --version' "$cur"
        else
            _quillet_words 'info contents distill convert' "$cur"
        fi
        return 0
    fi

    # The value of the option before the cursor.
    case $prev in
    -o | --output)
        _quillet_files "$cur" '[dD][oO][cC][xX]' '[dD][oO][cC]' '[pP][dD][fF]'
        return 0
        ;;
    -O | --output-folder)
        _quillet_files "$cur"
        return 0
        ;;
    --paper)
        _quillet_words 'letter tabloid legal a3 a4 b5' "$cur"
        return 0
        ;;
    --new-page)
        _quillet_words 'never chapter topic' "$cur"
        return 0
        ;;
    --pdf-engine)
        _quillet_words 'quillet libreoffice' "$cur"
        return 0
        ;;
    --format)
        _quillet_words 'docx doc pdf' "$cur"
        return 0
        ;;
    --toc-levels)
        _quillet_words '1 2 3 4 5 6 7 8 9' "$cur"
        return 0
        ;;
    --title | --language | --margins | --toc-caption | --heading-font | --addenda | --hint | \
        --office-time-limit | -j | --jobs | --max-size | --max-page-size | --max-entries | \
        --hold-limit)
        return 0 # free text or a number: nothing to offer
        ;;
    esac

    if [[ $cur == -* ]]; then
        case $command in
        info) _quillet_words '--json -h --help' "$cur" ;;
        contents) _quillet_words "--json $_quillet_limits -h --help" "$cur" ;;
        distill)
            _quillet_words "--discard --no-linked-help --addenda --hint $_quillet_limits
                --hold-limit -h --help" "$cur"
            ;;
        convert)
            _quillet_words "-o --output --title --language --paper --margins --no-cover
                --no-header --no-footer --no-toc --toc-levels --toc-caption --no-numbers --hints
                --new-page --discard --no-linked-help --no-index --addenda --heading-font
                --office-time-limit --pdf-engine -O --output-folder -j --jobs --format
                --json-progress --open --timings -q --quiet -v --verbose --mkdir
                $_quillet_limits --hold-limit -h --help" "$cur"
            ;;
        esac
        return 0
    fi

    # An argument: the help file, and for distill the folder after it.
    local arguments=0
    for ((i = i + 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        case $word in
        -o | --output | -O | --output-folder | --paper | --new-page | --pdf-engine | --format | \
            --toc-levels | --title | --language | --margins | --toc-caption | --heading-font | \
            --addenda | --hint | --office-time-limit | -j | --jobs | --max-size | \
            --max-page-size | --max-entries | --hold-limit)
            [[ ${COMP_WORDS[i + 1]} == = ]] && i=$((i + 1))
            i=$((i + 1)) # its value
            ;;
        = | -*) ;;
        *) arguments=$((arguments + 1)) ;;
        esac
    done
    if [[ $command == distill ]] && ((arguments == 1)); then
        _quillet_files "$cur"
    elif [[ $command == convert ]] || ((arguments == 0)); then
        _quillet_files "$cur" '[cC][hH][mM]'
    fi
    return 0
}

complete -F _quillet quillet
