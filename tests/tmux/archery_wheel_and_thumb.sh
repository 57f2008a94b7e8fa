# The mouse wheel scrolls the main list, and the scroll bar's thumb dragged along its
# track takes the list along, under both terminal types' mouse reports (X10 under
# tmux-256color, SGR under xterm-256color).
source "$(dirname "$0")/lib/archery.bash" "$@"

# A hundred names in order: KAA, KAB, ... KAZ, KBA, ... KDV.
letters=(A B C D E F G H I J K L M N O P Q R S T U V W X Y Z)
name() { echo "K${letters[$((($1 - 1) / 26))]}${letters[$((($1 - 1) % 26))]}"; }
{
  echo 'last_name,first_name,category,class,score1'
  for n in $(seq 1 100); do echo "$(name "$n"),Pat,MEN,LIMITED,$n"; done
} >club.csv
"$TOOL" create >/dev/null || fail "archery-tool create"
"$TOOL" import club.csv >/dev/null || fail "archery-tool import"

CURSOR='fg=93 bg=44'
# A notch of the wheel at a cell: X10 buttons 64 (up) and 65 (down), SGR the same.
wheel() {
  local code=$1
  if [ "$TMUX_MOUSE" = sgr ]; then
    tmux_hex $(printf '\033[<%d;%d;%dM' "$code" 40 10 | od -An -tx1)
  else
    tmux_hex 1b 5b 4d "$(printf %x $((32 + code)))" "$(printf %x $((32 + 40)))" "$(printf %x $((32 + 10)))"
  fi
}
# The pointer moved with the left button held: button code 32.
move() { tmux_mouse 32 "$1" "$2"; }
thumb_row() {
  local r
  for r in $(seq 5 22); do [ "$(tmux_cell "$r" 80)" = '▓' ] && { echo "$r"; return; }; done
  echo 0
}

for term in tmux-256color xterm-256color; do
  case $term in xterm-256color) TMUX_MOUSE=sgr ;; *) TMUX_MOUSE=x10 ;; esac
  start_program "env TERM=$term $PROGRAM"
  tmux_keys Enter
  tmux_wait_for 'F2-Add F3-Del'
  tmux_expect_row 4 "│$(name 1), PAT"
  tmux_wait_for_style 4 2 "$CURSOR"

  # Two notches down: six entries on, the cursor still on the top row; one up: three back.
  wheel 65
  wheel 65
  tmux_wait_for "│$(name 7), PAT"
  tmux_expect_row 4 "│$(name 7), PAT"
  tmux_wait_for_style 4 2 "$CURSOR"
  wheel 64
  tmux_wait_for "│$(name 4), PAT"
  tmux_expect_row 4 "│$(name 4), PAT"

  # The thumb to the end of the track: the last participants, the cursor on the last.
  from=$(thumb_row)
  [ "$from" != 0 ] || fail "$term: no thumb on the track"
  tmux_press 80 "$from"
  sleep 0.1
  move 80 12
  sleep 0.3
  [ "$(thumb_row)" = 12 ] || fail "$term: the thumb did not follow the pointer to row 12 ($(thumb_row))"
  move 78 22
  sleep 0.1
  tmux_release 78 22
  tmux_wait_for "│$(name 100), PAT"
  tmux_expect_row 23 "│$(name 100), PAT"
  tmux_wait_for_style 23 2 "$CURSOR"
  # And back to its start: the first participants.
  tmux_press 80 "$(thumb_row)"
  sleep 0.1
  move 80 5
  sleep 0.1
  tmux_release 80 5
  tmux_wait_for "│$(name 1), PAT"
  tmux_expect_row 4 "│$(name 1), PAT"

  tmux_keys Escape
  tmux_wait_for 'Quit program? [N]'
  tmux_text y
  tmux_wait_exit
  [ "$(tmux_status)" = 0 ] || fail "$term: exit status $(tmux_status)"
done
echo PASS
