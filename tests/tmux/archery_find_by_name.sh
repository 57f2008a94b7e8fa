# F4 and F6 by a name or a city alone: the example's Gender and Class start blank
# ("any") and select nothing, so F4 "smith" lands on a man with a barebow and F6 on
# the city Truro shows every participant of Truro, whatever their category and class.
source "$(dirname "$0")/lib/archery.bash" "$@"

{
  echo 'last_name,first_name,city,category,class,score1'
  echo 'Adams,Ann,Truro,LADIES,LIMITED,200'
  echo 'Brown,Bob,Truro,JUNIOR,UNLIMITED,150'
  echo 'Clark,Cal,Perth,CADET,BAREBOW,120'
  echo 'Davis,Dee,Truro,CADET,BOWHUNTER,110'
  echo 'Evans,Eve,Perth,MEN,LIMITED,300'
  echo 'Smith,John,Truro,MEN,BAREBOW,250'
} >club.csv
"$TOOL" create >/dev/null || fail "archery-tool create"
"$TOOL" import club.csv >/dev/null || fail "archery-tool import"

CURSOR='fg=93 bg=44'
start_program
tmux_keys Enter
tmux_wait_for 'F2-Add F3-Del'
tmux_wait_for_style 4 2 "$CURSOR"  # ADAMS, the first by name

# F4 with the last name alone.
tmux_keys F4
tmux_wait_for 'Enter Last Name'
tmux_row 14 | grep -qF 'Gender [      ]     Class[         ]' || fail "the example's choices are not blank"
tmux_text smith
tmux_keys C-j
tmux_wait_for_style 9 2 "$CURSOR"
tmux_expect_row 9 '│SMITH, JOHN         BAREBOW'
tmux_screen | grep -q 'No matching record found' && fail "F4 smith: no match reported"

# F6 with the city alone.
tmux_keys F6
tmux_wait_for 'Enter Last Name'
tmux_keys Enter Enter Enter
tmux_text truro
tmux_keys C-j
tmux_wait_for 'Enable filtering with this information? [Y]'
tmux_keys Enter
tmux_wait_for 'Filter'
for name in 'ADAMS, ANN' 'BROWN, BOB' 'DAVIS, DEE' 'SMITH, JOHN'; do
  tmux_wait_for "│$name "
done
tmux_screen | grep -q -e 'CLARK' -e 'EVANS' && fail "F6 Truro shows a participant of Perth"
[ "$(tmux_screen | grep -c '^│[A-Z]*, ')" = 4 ] || fail "F6 Truro does not show the four of Truro"

tmux_keys Escape
tmux_wait_for 'Quit program? [N]'
tmux_text y
tmux_wait_exit
[ "$(tmux_status)" = 0 ] || fail "exit status $(tmux_status)"
echo PASS
