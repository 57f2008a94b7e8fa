# The club program on a terminal that reports Ctrl+Enter (tmux with extended keys, as
# xterm's modifyOtherKeys): a participant is stored with Ctrl+Enter as the terminal
# sends it, another with Ctrl-J; the Score 4 hint names both; F1 shows the keys of the
# main list and of the form and any key closes the box; the club's name set with
# archery-tool stands on the header line.
source "$(dirname "$0")/lib/archery.bash" "$@"

"$TOOL" club-name "Archers de Lévis" >/dev/null || fail "archery-tool club-name"
TMUX_EXTENDED_KEYS=on start_program
tmux_keys Enter
tmux_wait_for 'Data file does not exist. Create new? [Y]'
tmux_keys Enter
tmux_wait_for 'There are no records. Add one? [Y]'
tmux_keys Enter
tmux_wait_for 'Enter Last Name'
tmux_text smith
tmux_keys Enter
tmux_text john
tmux_keys C-Enter
tmux_wait_for 'F2-Add F3-Del'
tmux_expect_row 4 '│SMITH, JOHN '
tmux_expect_row 1 'Archers de Lévis                              Main Menu         Key: Last Name'
tmux_expect_row 24 '╘═════════════════════════════════════════════════════════════════════ F1-Help ╛'

# F1 on the main list; any key closes the box and the list is there again.
tmux_keys F1
tmux_wait_for ' Keys of the main list '
tmux_wait_for 'Enter                   change the participant'
tmux_keys x
tmux_wait_gone ' Keys of the main list '
tmux_expect_row 4 '│SMITH, JOHN '

# F1 in the form, then the Score 4 hint, and Ctrl-J to store.
tmux_keys F2
tmux_wait_for 'Enter Last Name'
tmux_text adams
tmux_keys F1
tmux_wait_for ' Keys of the form '
tmux_wait_for 'Ctrl+Enter or Ctrl-J    done: keep the entries'
tmux_keys Escape  # closes the box only
tmux_wait_gone ' Keys of the form '
tmux_wait_for '[ADAMS'
tmux_keys Enter
tmux_text mary
for _ in $(seq 14); do tmux_keys Enter; done
tmux_wait_for ' <^Enter>/<^J> Done  <Esc> Abort  Enter the fourth round score'
tmux_keys C-j
tmux_wait_for '│ADAMS, MARY '
tmux_expect_row 5 '│SMITH, JOHN '

tmux_keys Escape
tmux_wait_for 'Quit program? [N]'
tmux_text y
tmux_wait_exit
[ "$(tmux_status)" = 0 ] || fail "exit status $(tmux_status)"
names=$("$TOOL" export 2>/dev/null | cut -d, -f1-2 | tail -n +2 | tr -d '\r' | tr '\n' ' ')
[ "$names" = "ADAMS,MARY SMITH,JOHN " ] || fail "participants stored: $names"
echo PASS
