# The club program under the plain C locale, where the terminal's character set is
# unknown: every byte it writes is ASCII, its frames going through the terminal's own
# line-drawing set (tmux-256color's SO ... SI), accented letters shown as their plain
# letters; typed UTF-8 still arrives as the letter it is.
source "$(dirname "$0")/lib/archery.bash" "$@"

{
  echo 'last_name,first_name,city,category,class,score1'
  echo 'Müller,Jürgen,Zürich,MEN,LIMITED,300'
} >club.csv
"$TOOL" create >/dev/null || fail "archery-tool create"
"$TOOL" import club.csv >/dev/null || fail "archery-tool import"

# The program starts a moment after the pane, so that every byte it writes is taken.
TMUX_READY_FLAGS=10
tmux_start 80 25 "sh -c 'sleep 0.5; exec env LANG=C LC_ALL= LC_CTYPE= $PROGRAM'"
"${TMUX_CMD[@]}" pipe-pane -O -t "$TMUX_TARGET" "cat >'$CLUB/written'" || fail "no pipe-pane"
tmux_wait_ready
tmux_keys Space
tmux_wait_for 'Should the files be handled using Save mode? [N]' 8
tmux_keys Enter
tmux_wait_for 'F2-Add F3-Del'
tmux_wait_for 'MULLER, JURGEN'

# The main frame's top row, as tmux holds it: in the line-drawing set.
top=$("${TMUX_CMD[@]}" capture-pane -p -e -t "$TMUX_TARGET" -S 1 -E 1)
case "$top" in
  *$'\016lqqqqqqqqq'*) ;;
  *) fail "the frame is not drawn in the line-drawing set: $(printf '%s' "$top" | od -c | head -3)" ;;
esac

# The F1 box, the form, the print menu: each is drawn; a name typed in UTF-8.
tmux_keys F1
tmux_wait_for ' Keys of the main list '
tmux_keys Enter
tmux_wait_gone ' Keys of the main list '
tmux_keys F2
tmux_wait_for 'Enter Last Name'
tmux_text 'élan'
tmux_keys Enter
tmux_text 'ève'
tmux_keys C-j
tmux_wait_for 'ELAN, EVE'
tmux_keys F8
tmux_wait_for 'M(A)iling List  E)xit  R)esults'
tmux_keys Escape
tmux_wait_for 'F2-Add F3-Del'
tmux_keys Escape
tmux_wait_for 'Quit program? [N]'
tmux_text y
tmux_wait_exit
[ "$(tmux_status)" = 0 ] || fail "exit status $(tmux_status)"

[ -s written ] || fail "nothing was taken of what the program wrote"
high=$(LC_ALL=C tr -d '\000-\177' <written | wc -c)
[ "$high" = 0 ] || fail "$high bytes above 0x7F reached the terminal"
grep -q $'\016' written || fail "the terminal's line-drawing set was never used"

# The form's pictures upper-case the names (code page 437 has no È: è's capital is E).
"$TOOL" export - 2>/dev/null | grep -q '^ÉLAN,EVE,' || fail "the typed name is not stored as typed: $("$TOOL" export -)"
echo PASS
