# The F8 menus with the mouse, under the two terminal types whose mouse reports
# differ (X10 under tmux-256color, SGR under xterm-256color): after a click whose
# button comes up a moment later the keys still answer, and the letters typed then
# print nothing unasked; a click on a menu's word chooses it; Esc and the right
# button leave a menu as its E)xit does.
source "$(dirname "$0")/lib/archery.bash" "$@"

{
  echo 'last_name,first_name,home_club,category,class,score1,score2,score3,score4'
  echo 'Taylor,Tim,Bramblewood Fletchers,CADET,LIMITED,200,200,200,200'
  echo 'Smith,John,Quinte Archers,MEN,BAREBOW,250,250,250,250'
} >club.csv
"$TOOL" create >/dev/null || fail "archery-tool create"
"$TOOL" import club.csv >/dev/null || fail "archery-tool import"

MAIN='M(A)iling List  E)xit  R)esults'
MENU_LINE='F2-Add F3-Del'
# The column (1-based) of a word on the message line.
column_of() {
  local line
  line=$(tmux_row 25)
  line=${line%%"$1"*}
  echo $((${#line} + 1))
}
# A left press, and its release a fifth of a second later, as a hand clicks.
slow_click() {
  tmux_press "$1" "$2"
  sleep 0.2
  tmux_release "$1" "$2"
}

for term in tmux-256color xterm-256color; do
  case $term in xterm-256color) TMUX_MOUSE=sgr ;; *) TMUX_MOUSE=x10 ;; esac
  rm -f PRN
  start_program "env TERM=$term $PROGRAM"
  tmux_keys Enter
  tmux_wait_for "$MENU_LINE"
  [ "$(tmux_flags)" = 111 ] || fail "$term: keypad and mouse are not on ($(tmux_flags))"

  # A click on no choice, then letters no menu takes, then the menu's E.
  tmux_keys F8
  tmux_wait_for "$MAIN"
  slow_click 3 25
  tmux_text 'xyz'
  tmux_text 'e'
  tmux_wait_for "$MENU_LINE" || fail "$term: keys after a click did not answer"
  # A second click with nothing open: the letters typed before are not played again.
  slow_click 3 12
  sleep 0.3
  [ -e PRN ] && fail "$term: a list was printed unasked"
  tmux_expect_row 25 "  $MENU_LINE"

  # The mailing menu by a click on its word, then the right button leaves it.
  tmux_keys F8
  tmux_wait_for "$MAIN"
  slow_click "$(column_of 'List')" 25
  tmux_wait_for 'Sort by   A)ll, C)lub, S)aa, E)xit'
  tmux_press 40 25 right
  tmux_release 40 25
  tmux_wait_for "$MENU_LINE"

  # Esc leaves the first menu and the men's.
  tmux_keys F8
  tmux_wait_for "$MAIN"
  tmux_keys Escape
  tmux_wait_for "$MENU_LINE"
  tmux_keys F8
  tmux_wait_for "$MAIN"
  tmux_text m
  tmux_wait_for 'Sort by Mens'
  tmux_keys Escape
  tmux_wait_for "$MENU_LINE"
  [ -e PRN ] && fail "$term: leaving the menus printed a list"

  # A click on C)adet prints the cadets' list.
  tmux_keys F8
  tmux_wait_for "$MAIN"
  slow_click "$(column_of 'C)adet')" 25
  tmux_wait_for "$MENU_LINE"
  for _ in $(seq 50); do grep -q 'CADET SCORES' PRN 2>/dev/null && break; sleep 0.05; done
  grep -q 'CADET SCORES' PRN || fail "$term: a click on C)adet printed no cadets' list"
  grep -q 'TIM' PRN || fail "$term: the cadet is not on the list"

  tmux_keys Escape
  tmux_wait_for 'Quit program? [N]'
  tmux_text y
  tmux_wait_exit
  [ "$(tmux_status)" = 0 ] || fail "$term: exit status $(tmux_status)"
done
echo PASS
