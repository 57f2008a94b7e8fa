# Three stations of shared operation on one folder, in Save mode: F9 shows Station:1, 2
# and 3; station 1 deletes the participant station 2 is changing, and station 2 gets
# "The record has been erased in the meantime."; while archery-tool rebuild holds the
# write lock (stopped there with SIGSTOP, as a long rebuild would be), the participant
# station 2 typed into F2's form gets "The file is presently in use. Try again?", and
# once the rebuild has finished Yes stores it, which the other stations then show; a single-user program
# is refused while the stations run, and a station while a single-user program runs.
source "$(dirname "$0")/lib/archery.bash" "$@"

"$TOOL" create >/dev/null || fail "create"
"$TOOL" stations shared >/dev/null || fail "stations shared"
# Enough participants for a rebuild that lasts long enough to be stopped in; their
# names (ZZ...) come after the three the test works with.
awk 'BEGIN { print "last_name,first_name"; print "Smith,John"; print "Jones,Bob"; print "Adams,Mary"
             s = "abcdefghijklmnopqrstuvwxyz"
             for (i = 0; i < 60000; i++) {
               n = "zz"; x = i
               for (k = 0; k < 4; k++) { n = n substr(s, x % 26 + 1, 1); x = int(x / 26) }
               print n ",ann" } }' >entrants.csv
"$TOOL" import entrants.csv >/dev/null || fail "import"

STATION1=() STATION2=() STATION3=() PID1="" PID2="" PID3=""
REBUILD=""
stop_all() {
  [ -n "$REBUILD" ] && kill -KILL "$REBUILD" 2>/dev/null
  tmux_stop_all
  rm -rf "$CLUB"
}
trap stop_all EXIT

for s in 1 2 3; do
  start_program
  tmux_text y
  tmux_wait_for '│ADAMS, MARY ' 8
  tmux_keys F9
  tmux_wait_for "Station:$s" 5
  tmux_keys Enter
  keep $s
done

# Station 2 opens JONES for a change; station 1 deletes JONES meanwhile.
use 2
tmux_keys Down
tmux_keys Enter
tmux_wait_for ' Modifying '
keep 2
use 1
tmux_keys Down
tmux_wait_for_style 5 2 "fg=93 bg=44"
tmux_keys F3
tmux_wait_for 'Should the record really be deleted? [N]'
tmux_text y
tmux_wait_gone '│JONES, BOB '
keep 1
use 2
tmux_keys Enter
tmux_text "robert"
tmux_keys C-j
tmux_wait_for 'The record has been erased in the meantime.' 5
tmux_wait_gone ' Modifying ' 5
tmux_wait_for '│SMITH, JOHN '
tmux_wait_gone '│JONES, BOB '
keep 2

# Station 2 types a participant into F2's form (the lock is never held while a form is
# typed); meanwhile a rebuild takes the write lock and is stopped between moving the data
# file aside and finishing (it has Arch.SAV then). A rebuild over before it could be
# stopped is tried again.
use 2
tmux_keys F2
tmux_wait_for ' Add Record '
tmux_text "kelly"
tmux_keys Enter
tmux_text "ann"
keep 2
stopped=""
for _ in 1 2 3 4 5; do
  "$TOOL" rebuild >rebuild.out 2>&1 &
  REBUILD=$!
  while [ ! -e Arch.SAV ] && kill -0 "$REBUILD" 2>/dev/null; do :; done
  kill -STOP "$REBUILD" 2>/dev/null
  if [ -e Arch.SAV ] && kill -0 "$REBUILD" 2>/dev/null; then stopped=yes; break; fi
  kill -CONT "$REBUILD" 2>/dev/null
  wait "$REBUILD" || fail "rebuild: $(cat rebuild.out)"
  REBUILD=""
done
[ -n "$stopped" ] || fail "every rebuild ended before it could be stopped"
use 2
tmux_keys C-j
tmux_wait_for 'The file is presently in use. Try again?' 6
keep 2
kill -CONT "$REBUILD"
wait "$REBUILD" || fail "rebuild: $(cat rebuild.out)"
REBUILD=""
use 2
tmux_text y
tmux_wait_for '│KELLY, ANN ' 8
keep 2
for s in 1 3; do
  use $s
  tmux_wait_for '│KELLY, ANN ' 8
  keep $s
done

# A single-user program is refused while the stations run.
cp club.conf club.conf.shared
printf 'stations = single\n' >club.conf
start_program
tmux_text y
tmux_wait_for 'in use by stations in shared operation' 5
tmux_stop
mv club.conf.shared club.conf

quit_stations 1 2 3
names=$("$TOOL" export 2>/dev/null | cut -d, -f1-2 | tail -n +2 | head -3 | tr -d '\r' | tr '\n' ' ')
[ "$names" = "ADAMS,MARY KELLY,ANN SMITH,JOHN " ] || fail "participants: $names"
"$TOOL" check >/dev/null || fail "archery-tool check after the stations"

# And a station is refused while a single-user program runs.
"$TOOL" stations single >/dev/null || fail "stations single"
start_program
tmux_text y
tmux_wait_for '│ADAMS, MARY ' 8
keep 1
printf 'stations = shared\n' >club.conf
start_program
tmux_text y
tmux_wait_for 'in use by a program in single-user operation' 5
tmux_stop
use 1
tmux_keys Escape
tmux_wait_for 'Quit program? [N]'
tmux_text y
tmux_wait_exit
keep 1
echo PASS
