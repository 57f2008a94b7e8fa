# An entry screen on a real terminal: entry-demo inside tmux, its five fields edited
# with real keys and a click, Ctrl-J ending it, the values read back.
source "$(dirname "$0")/lib/tmux.bash"
BUILD=${1:?usage: entry_demo.sh BUILD_DIR}
DEMO="$BUILD/entry-demo"
[ -x "$DEMO" ] || fail "no $DEMO"

# The window's interior is columns 6-74, rows 4-13: field (r, c) is at row 3 + r,
# column 5 + c, its delimiters one column either side.
expect_cursor() {
  local got
  for _ in $(seq 40); do
    got=$(tmux_cursor)
    [ "$got" = "$1 1" ] && return 0
    sleep 0.05
  done
  fail "cursor at '$got', expected '$1 1' ($2)"
}

tmux_start 80 25 "$DEMO"
tmux_wait_ready
tmux_wait_for 'Entry demo'
tmux_expect_row 3 '    ╒═════'
tmux_expect_row 4 '    │ Name       [               ]'
tmux_wait_for 'Enter the last name'
expect_cursor "19 4" "start of the name"

# Name: letters forced to upper case, a digit refused; 20 letters scroll in 15 columns.
tmux_text "smith1"
tmux_wait_for '[SMITH          ]'
tmux_text "sonwilliamsxy"
tmux_wait_for '[HSONWILLIAMSXY ]'
[ "$(tmux_cell_style 4 20)" = "fg=97 bg=41" ] || fail "edited name colour: $(tmux_cell_style 4 20)"
tmux_keys BSpace BSpace Enter
tmux_wait_for '[SMITHSONWILLIAM]'
tmux_wait_for 'Enter the telephone number'
expect_cursor "19 6" "start of the telephone"

# Phone: the literals are skipped; only the area code is refused by the mask.
tmux_text "613"
tmux_wait_for '[613-   -    ]'
tmux_keys Enter
tmux_wait_for 'Partial entries not allowed here.'
tmux_text "5551234"
tmux_wait_for '[613-555-1234]'
tmux_wait_for 'Space, + or - choose the class'  # the last digit moved on

# Class: space and + step forward, - back.
tmux_text " "
tmux_wait_for '[LIMITED  ]'
tmux_text "++-"
tmux_wait_for '[BOWHUNTER]'
tmux_keys Tab
tmux_wait_for 'Member of the club? Y/N'

# Member: a blank is refused, y is taken and moves on.
tmux_text " y"
tmux_wait_for '[Y]'
tmux_wait_for 'Enter the score (0 to 500)'

# Score: out of range is refused; the first digit typed replaces the old text.
tmux_text "501"
tmux_wait_for 'Number is out of range.'
tmux_keys C-y
tmux_text "120"
tmux_wait_for 'Enter the last name'  # the third digit left the field, wrapping to the first
tmux_wait_for '[120]'

# A click on the Member prompt selects that field; Ctrl-J ends the screen.
tmux_click 8 10
tmux_wait_for 'Member of the club? Y/N'
tmux_keys C-j
tmux_wait_for 'Command: 43'
tmux_expect_row 17 ' Name: [SMITHSONWILLIAMS]'  # 16 letters: the picture holds 20
tmux_expect_row 18 ' Phone: [613-555-1234]'
tmux_expect_row 19 ' Class: 2'
tmux_expect_row 20 ' Member: 1'
tmux_expect_row 21 ' Score: 120'

tmux_keys x
tmux_wait_exit
[ "$(tmux_status)" = 0 ] || fail "exit status $(tmux_status)"
[ "$(tmux_flags)" = 000 ] || fail "terminal not restored: $(tmux_flags)"
tmux_stop

# Esc abandons only the current field: the name typed before stays, the telephone
# being typed is dropped.
tmux_start 80 25 "$DEMO"
tmux_wait_ready
tmux_wait_for 'Enter the last name'
tmux_text "lee"
tmux_keys Enter
tmux_wait_for 'Enter the telephone number'
tmux_text "555"
tmux_wait_for '[555-   -    ]'
tmux_keys Escape
tmux_wait_for 'Command: 44'
tmux_expect_row 17 ' Name: [LEE]'
tmux_expect_row 18 ' Phone: []'  # never stored
tmux_keys x
tmux_wait_exit
echo PASS
