# The club program on a real terminal, first start in an empty folder: the banner,
# the Save-mode question, the fileblock created on request, the empty list's offer,
# Quit; then a start over participants stored by archery-tool: the main list, its
# sideways scroll, the lock against a second program, Esc and the way out.
source "$(dirname "$0")/lib/archery.bash" "$@"

TMUX_READY_FLAGS=10  # the mouse is switched on only with the main list
tmux_start 80 25 "$PROGRAM"
tmux_wait_for 'Your Club Name'
tmux_expect_row 15 '▒▒▒▒            Version 1.01'
[ "$(tmux_cell_style 9 6)" = "fg=97 bg=44 blink" ] || fail "club name colour: $(tmux_cell_style 9 6)"
tmux_wait_for 'Should the files be handled using Save mode? [N]' 8
tmux_expect_row 1 'Your club name goes here                    Initializing        Key: Last Name'
tmux_wait_ready
tmux_keys Enter
tmux_wait_for 'Data file does not exist. Create new? [Y]'
tmux_keys Enter
tmux_wait_for 'There are no records. Add one? [Y]'
[ -f Arch.DAT ] && [ -f Arch.IX ] || fail "no fileblock created: $(ls)"
tmux_text n
tmux_wait_for 'Quit program? [N]'
tmux_text y
tmux_wait_exit
[ "$(tmux_status)" = 0 ] || fail "exit status $(tmux_status)"
[ "$(tmux_flags)" = 000 ] || fail "terminal not restored: $(tmux_flags)"
[ "$(od -An -tu1 -j20 -N1 Arch.DAT | tr -d ' ')" = 0 ] || fail "Arch.DAT not closed cleanly"
tmux_stop

printf 'last_name,first_name,city,home_club,class,score1,score2,score3,score4\r\n%s\r\n%s\r\n' \
  'SMITH,JOHN,KINGSTON,RIDEAU BOWMEN,LIMITED,100,200,300,400' \
  'ADAMS,MARY ANNE,OTTAWA,QUINTE,BAREBOW,5,50,500,0' >entrants.csv
"$TOOL" import entrants.csv >/dev/null || fail "archery-tool import"

TMUX_READY_FLAGS=10
tmux_start 80 25 "$PROGRAM"
tmux_wait_for 'Should the files be handled using Save mode? [N]' 8
tmux_wait_ready
tmux_text n
tmux_wait_for 'F2-Add F3-Del'
tmux_expect_row 1 'Your club name goes here                      Main Menu         Key: Last Name'
tmux_expect_row 3 '│Name                Class      Score 1  Score 2  Score 3  Score 4  Total      │'
tmux_expect_row 4 '│ADAMS, MARY ANNE    BAREBOW        5      50     500         0       555'
tmux_expect_row 5 '│SMITH, JOHN         LIMITED      100     200     300       400      1000'
tmux_expect_row 25 '  F2-Add F3-Del F4-Find F5-Key F6-Filter F8-Print F9-Info F10-Rebuild Esc-Quit'
[ "$(tmux_cell_style 4 2)" = "fg=93 bg=44" ] || fail "cursor row colour: $(tmux_cell_style 4 2)"
[ "$(tmux_cell_style 5 2)" = "fg=96 bg=43" ] || fail "row colour: $(tmux_cell_style 5 2)"

# Another program is refused while this one holds the files.
if "$TOOL" stats >/dev/null 2>tool.err; then fail "archery-tool ran beside the program"; fi
grep -q 'in use by another program' tool.err || fail "archery-tool said: $(cat tool.err)"

# End scrolls the rows 26 columns to the right, far enough for the whole home club,
# with its heading over it; Home back.
tmux_keys End
tmux_wait_for '│     Score 1  Score 2'
tmux_expect_row 3 '│     Score 1  Score 2  Score 3  Score 4  Total      Home Club'
tmux_expect_row 4 '│W        5      50     500         0       555      QUINTE'
tmux_keys Home
tmux_wait_for '│Name                Class'

# A click on the menu line's Esc-Quit asks first; No stays, Esc and Yes end.
tmux_click 75 25
tmux_wait_for 'Quit program? [N]'
tmux_text n
tmux_wait_for 'F2-Add F3-Del'
tmux_keys Escape
tmux_wait_for 'Quit program? [N]'
tmux_text y
tmux_wait_exit
[ "$(tmux_status)" = 0 ] || fail "exit status $(tmux_status)"
[ "$(tmux_flags)" = 000 ] || fail "terminal not restored: $(tmux_flags)"
"$TOOL" check >/dev/null || fail "archery-tool check after the program"
echo PASS
