# Two stations of shared operation on one folder: a participant added at station 1
# shows at station 2 within its idle wait, without a key; F9 shows distinct station
# numbers; when both change the same participant, the second gets "The record has been
# changed in the meantime." and its edit is not stored; switching to single-user and a
# single-user program are refused while the stations run.
source "$(dirname "$0")/lib/archery.bash" "$@"

"$TOOL" create >/dev/null || fail "create"
"$TOOL" stations shared >/dev/null || fail "stations shared"

STATION1=() STATION2=()
stop_both() {
  tmux_stop_all
  rm -rf "$CLUB"
}
trap stop_both EXIT
PID1="" PID2=""

start_program
tmux_text y
tmux_wait_for 'There are no records. Add one? [Y]'
tmux_keys Enter
tmux_wait_for ' Add Record '
tmux_text "smith"
tmux_keys Enter
tmux_text "john"
tmux_keys C-j
tmux_wait_for '│SMITH, JOHN '
keep 1

start_program
tmux_text y
tmux_wait_for '│SMITH, JOHN '
tmux_keys F9
tmux_wait_for 'Station:2' 5
tmux_keys Enter
keep 2
use 1
tmux_keys F9
tmux_wait_for 'Station:1' 5
tmux_keys Enter
keep 1

# Station 1 adds; station 2 shows it with no key pressed.
use 1
tmux_keys F2
tmux_wait_for ' Add Record '
tmux_text "adams"
tmux_keys Enter
tmux_text "mary"
tmux_keys C-j
tmux_wait_for '│ADAMS, MARY '
keep 1
use 2
tmux_wait_for '│ADAMS, MARY ' 8
keep 2

# Neither a switch nor a single-user program while the stations run.
out=$("$TOOL" stations single 2>&1) && fail "stations single while stations run"
case $out in *"cannot be switched"*) ;; *) fail "stations single said: $out" ;; esac
cp club.conf club.conf.shared
printf 'stations = single\n' > club.conf
out=$("$TOOL" stats 2>&1) && fail "a single-user tool ran beside the stations"
case $out in *"shared operation"*) ;; *) fail "single-user refusal said: $out" ;; esac
mv club.conf.shared club.conf

# Both open SMITH for a change; station 2 stores first, station 1's edit is refused.
use 1
tmux_keys Down
tmux_keys Enter
tmux_wait_for ' Modifying '
keep 1
use 2
tmux_wait_for '│SMITH, JOHN '
tmux_keys Down
tmux_keys Enter
tmux_wait_for ' Modifying '
tmux_keys Enter
tmux_text "paul"
tmux_keys C-j
tmux_wait_for '│SMITH, PAUL '
keep 2
use 1
tmux_keys Enter
tmux_text "pete"
tmux_keys C-j
tmux_wait_for 'The record has been changed in the meantime.' 5
tmux_wait_for '│SMITH, PAUL ' 8
keep 1
names=$("$TOOL" export 2>/dev/null | cut -d, -f1-2 | tail -n +2 | tr -d '\r' | tr '\n' ' ')
[ "$names" = "ADAMS,MARY SMITH,PAUL " ] || fail "participants: $names"

quit_stations 1 2
"$TOOL" check >/dev/null || fail "archery-tool check after the stations"
"$TOOL" stations single >/dev/null || fail "stations single once they ended"
echo PASS
