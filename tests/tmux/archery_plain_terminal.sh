# The club program on a terminal whose entry lists few keys (vt100: F1-F4 and the
# arrows only, no mouse): F5 and F9, PgDn, Home and End, which the terminal sends as
# xterm does, still reach the program as those keys, not as Esc and stray characters.
source "$(dirname "$0")/lib/archery.bash" "$@"

start_program "env TERM=vt100 $PROGRAM"
tmux_keys Enter
tmux_wait_for 'Data file does not exist. Create new? [Y]'
tmux_keys Enter
tmux_wait_for 'There are no records. Add one? [Y]'
tmux_keys Enter
tmux_wait_for 'Enter Last Name'
tmux_text "smith"
tmux_keys Enter
tmux_text "john"
tmux_keys C-j
tmux_wait_for 'F2-Add F3-Del'

tmux_keys F5
tmux_wait_for 'Key: Total Score'
tmux_keys End
tmux_wait_for 'Home Club'
tmux_keys Home NPage F9
tmux_wait_for ' Records:1, Sections:1, Deleted:0, Mode:Normal, Station:0. Press any key...'
tmux_expect_row 3 '│Name '
tmux_keys Space
tmux_wait_for 'F2-Add F3-Del'
tmux_keys Escape
tmux_wait_for 'Quit program? [N]'
tmux_text y
tmux_wait_exit
[ "$(tmux_status)" = 0 ] || fail "exit status $(tmux_status)"
echo PASS
