# The club program on a real terminal repairing its files and being ended from
# outside: a fileblock left unclean is rebuilt at the start, F10 rebuilds it on
# demand, SIGTERM, a hangup (the terminal closed) and Esc on the too-small notice end
# the program with the fileblock closed properly and the club lock given free.
source "$(dirname "$0")/lib/archery.bash" "$@"

"$TOOL" create >/dev/null || fail "archery-tool create"
printf 'last_name,first_name,class,score1\r\nSMITH,JOHN,LIMITED,100\r\nADAMS,MARY,BAREBOW,5\r\nBROWN,ED,BAREBOW,50\r\n' >entrants.csv
"$TOOL" import entrants.csv >/dev/null || fail "archery-tool import"
printf '\001' | dd of=Arch.DAT bs=1 seek=20 conv=notrunc status=none  # as a program that died

start_program
tmux_keys Enter
tmux_wait_for 'Index file defective. Rebuild it? [Y]'
tmux_keys Enter
tmux_wait_for 'F2-Add F3-Del'
tmux_expect_row 4 '│ADAMS, MARY '
tmux_expect_row 5 '│BROWN, ED '
tmux_expect_row 6 '│SMITH, JOHN '
tmux_keys Down Down
tmux_wait_for_style 6 2 "fg=93 bg=44"
tmux_keys F10
# The screen before F10 shows the same menu, so wait for the cursor to come back to row 1.
tmux_wait_for_style 4 2 "fg=93 bg=44" 20
tmux_wait_for 'F2-Add F3-Del'
tmux_expect_row 4 '│ADAMS, MARY '
[ "$(tmux_cell_style 6 2)" = "fg=96 bg=43" ] || fail "row 3 still highlighted after F10"

kill -TERM "$(tmux_pid)"
tmux_wait_exit
[ "$(tmux_status)" = 143 ] || fail "exit status after SIGTERM: $(tmux_status)"
[ "$(tmux_flags)" = 000 ] || fail "terminal not restored: $(tmux_flags)"
[ "$(update_flag)" = 0 ] || fail "Arch.DAT left unclean by SIGTERM"
"$TOOL" check >/dev/null || fail "archery-tool check after SIGTERM"
tmux_stop

# In Save mode the journal is kept while the program runs; the terminal closing ends it.
start_program
tmux_text y
tmux_wait_for 'F2-Add F3-Del'
[ -f Arch.DIA ] || fail "no journal in Save mode"
pid=$(tmux_pid)
tmux_stop  # the terminal goes away: the program gets SIGHUP
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$pid" 2>/dev/null && fail "the program outlived its terminal"
[ "$(update_flag)" = 0 ] || fail "Arch.DAT left unclean by the hangup"
"$TOOL" check >/dev/null || fail "archery-tool check after the hangup"

# The window made too small while the files are changed: Esc on the notice quits, and
# the files are closed properly on the way out.
start_program
tmux_keys Enter
tmux_wait_for 'F2-Add F3-Del'
tmux_keys F2
tmux_wait_for 'Enter Last Name'
tmux_text clark
tmux_keys Enter
tmux_text carl
tmux_keys C-j
tmux_wait_for '│CLARK, CARL '
[ "$(update_flag)" = 1 ] || fail "Arch.DAT is not marked as changed while the program runs"
tmux_resize 80 24
tmux_wait_for 'this program needs at least 80 x 25'
tmux_keys Escape
tmux_wait_exit
[ "$(tmux_status)" = 0 ] || fail "exit status after Esc on the size notice: $(tmux_status)"
[ "$(update_flag)" = 0 ] || fail "Arch.DAT left unclean after Esc on the size notice"
"$TOOL" check >/dev/null || fail "archery-tool check after Esc on the size notice"
echo PASS
