# The club program on a real terminal: a participant added through the form with
# real keys is listed and is there again at the next start; a second one takes its
# place in the order, and SIGTERM with the fileblock changed still leaves it closed
# properly with both participants in it.
source "$(dirname "$0")/lib/archery.bash" "$@"

start_program
tmux_keys Enter
tmux_wait_for 'Data file does not exist. Create new? [Y]'
tmux_keys Enter
tmux_wait_for 'There are no records. Add one? [Y]'
tmux_keys Enter
tmux_wait_for ' Add Record '
tmux_wait_for 'Last Name'
tmux_text "smith"
tmux_keys Enter
tmux_text "john"
tmux_keys Enter
tmux_text "12 main st"
tmux_keys Enter
tmux_text "kingston"
tmux_wait_for '[KINGSTON       ]'
tmux_keys C-j
tmux_wait_for 'F2-Add F3-Del'
tmux_expect_row 4 '│SMITH, JOHN         BAREBOW        0       0       0         0         0'
tmux_keys Escape
tmux_wait_for 'Quit program? [N]'
tmux_text y
tmux_wait_exit
[ "$(tmux_status)" = 0 ] || fail "exit status $(tmux_status)"
[ "$(update_flag)" = 0 ] || fail "Arch.DAT not closed cleanly"
tmux_stop

# The next start lists it; a second participant takes its place in the order, then
# SIGTERM ends the program while the fileblock is changed.
start_program
tmux_keys Enter
tmux_wait_for 'F2-Add F3-Del'
tmux_expect_row 4 '│SMITH, JOHN '
tmux_keys F2
tmux_wait_for ' Add Record '
tmux_text "adams"
tmux_keys Enter
tmux_text "mary"
tmux_keys C-j
tmux_wait_for '│ADAMS, MARY '
tmux_expect_row 5 '│SMITH, JOHN '
[ "$(tmux_cell_style 4 2)" = "fg=93 bg=44" ] || fail "the new participant is not the current one"
[ "$(update_flag)" = 1 ] || fail "Arch.DAT is not marked as changed while the program runs"

kill -TERM "$(tmux_pid)"
tmux_wait_exit
[ "$(tmux_status)" = 143 ] || fail "exit status after SIGTERM: $(tmux_status)"
[ "$(tmux_flags)" = 000 ] || fail "terminal not restored: $(tmux_flags)"
[ "$(update_flag)" = 0 ] || fail "Arch.DAT left unclean by SIGTERM"
"$TOOL" check >/dev/null || fail "archery-tool check after SIGTERM"
names=$("$TOOL" export 2>/dev/null | cut -d, -f1-2 | tail -n +2 | tr -d '\r' | tr '\n' ' ')
[ "$names" = "ADAMS,MARY SMITH,JOHN " ] || fail "participants after SIGTERM: $names"
echo PASS
