#!/bin/sh
# Runs a command on a virtual X server of its own and ends the server with it. The server takes
# a free display number and writes it when it accepts clients, so runs side by side never meet
# and no number is guessed. It keeps no authority file: only local clients reach it, and every
# path here is quoted, so a temporary folder with a blank in its name serves as well as any.
# usage: on_virtual_display.sh SERVER-PROGRAM SCREEN COMMAND [ARGUMENT...]
set -u
server_program=$1
screen=$2
shift 2
work=$(mktemp -d) || exit 1
server=
finish() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null
        wait "$server" 2>/dev/null
    fi
    rm -rf "$work"
}
trap finish EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
mkfifo "$work/display" || exit 1
"$server_program" -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$work/display" 2>"$work/server.log" &
server=$!
number=
read -r number <"$work/display"
if [ -z "$number" ]; then
    cat "$work/server.log" >&2
    echo "on_virtual_display.sh: the virtual X server did not start" >&2
    exit 1
fi
unset XAUTHORITY
DISPLAY=":$number" "$@"
status=$?
exit "$status"
