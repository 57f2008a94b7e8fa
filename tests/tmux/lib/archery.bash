# Set-up shared by the tests of the club program: sources the tmux helper, takes the
# build directory from the test's first argument and runs the test in a fresh folder
# that is removed at the end.
source "$(dirname "${BASH_SOURCE[0]}")/tmux.bash"
BUILD=$(cd "${1:?usage: $(basename "$0") BUILD_DIR}" && pwd)
PROGRAM="$BUILD/archery"
TOOL="$BUILD/archery-tool"
[ -x "$PROGRAM" ] || fail "no $PROGRAM"
CLUB=$(mktemp -d)
trap 'tmux_stop_all; rm -rf "$CLUB"' EXIT
cd "$CLUB" || fail "no folder"

# The UpdateFlag byte of Arch.DAT: 0 when the files were closed properly.
update_flag() { od -An -tu1 -j20 -N1 Arch.DAT | tr -d ' '; }

# Starts COMMAND (the program by default) and waits for the Save-mode question. The
# mouse is switched on only with the main list, so only the keypad flag marks ready.
# A Space ends the five-second title (and were it late, the question passes it over).
start_program() {
  TMUX_READY_FLAGS=10
  tmux_start 80 25 "${1:-$PROGRAM}"
  tmux_wait_ready
  tmux_keys Space
  tmux_wait_for 'Should the files be handled using Save mode? [N]' 8
}

# Several programs at once, each a station N: `use N` makes station N the one the tmux
# helpers drive, `keep N` puts the one driven away as station N (STATIONn, PIDn).
use() { eval "TMUX_CMD=(\"\${STATION$1[@]}\")"; eval "TMUX_PANE_PID=\$PID$1"; }
keep() { eval "STATION$1=(\"\${TMUX_CMD[@]}\")"; eval "PID$1=\$TMUX_PANE_PID"; TMUX_CMD=(); }

# Each station named leaves the program by Esc and Yes and must end with status 0.
quit_stations() {
  local s
  for s in "$@"; do
    use "$s"
    tmux_keys Escape
    tmux_wait_for 'Quit program? [N]'
    tmux_text y
    tmux_wait_exit
    [ "$(tmux_status)" = 0 ] || fail "station $s exit status $(tmux_status)"
    keep "$s"
  done
}
