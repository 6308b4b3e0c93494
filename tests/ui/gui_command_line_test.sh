#!/usr/bin/env bash
# quillet-gui's command line in a terminal without a display: the help and the version are
# written and the program ends, a mistake is one line on standard error and exit status 2; none
# of them needs an X server or Wayland.
# usage: gui_command_line_test.sh QUILLET_GUI VERSION
set -uo pipefail
gui=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# expect STATUS STDOUT_PATTERN STDERR_PATTERN ARGUMENT...: the patterns are extended regular
# expressions over the whole output ("" for none at all).
expect() {
    local status=$1 out=$2 err=$3
    shift 3
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$gui" "$@" \
        </dev/null >"$work/out" 2>"$work/err"
    local got=$?
    local problem=""
    [ "$got" -eq "$status" ] || problem="exit status $got, not $status"
    if [ -z "$out" ]; then [ -s "$work/out" ] && problem="$problem; output where none belongs"
    else grep -Eqz -- "$out" "$work/out" || problem="$problem; output does not match /$out/"; fi
    if [ -z "$err" ]; then [ -s "$work/err" ] && problem="$problem; error output where none belongs"
    else grep -Eqz -- "$err" "$work/err" || problem="$problem; error output does not match /$err/"; fi
    if [ -n "$problem" ]; then
        echo "quillet-gui $*: ${problem#; }"
        echo "--- standard output:"; cat "$work/out"
        echo "--- standard error:"; cat "$work/err"
        failures=$((failures + 1))
    fi
}

help='^Usage: quillet-gui \[FILE\.chm\]
.*-h, --help.*-v, --version'
one_line_error='^quillet-gui: [^[:cntrl:]]*See quillet-gui --help\.
$'
expect 0 "$help" "" --help
expect 0 "$help" "" -h
expect 0 "^quillet-gui ${version//./\\.}
$" "" --version
expect 0 "^quillet-gui ${version//./\\.}
$" "" -v
expect 2 "" "$one_line_error" --frobnicate
expect 2 "" "^quillet-gui: Unknown option 'x'\." -x
expect 2 "" "$one_line_error" one.chm two.chm
# Qt's own options are Qt's: they are no mistake.
expect 0 "$help" "" -style fusion --help

exit $((failures > 0))
