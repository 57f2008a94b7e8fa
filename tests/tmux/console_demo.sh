# The console on a real terminal: console-demo inside tmux, its frame, colours,
# key words, clicks, the size notice and the way out.
source "$(dirname "$0")/lib/tmux.bash"
BUILD=${1:?usage: console_demo.sh BUILD_DIR}
DEMO="$BUILD/console-demo"
[ -x "$DEMO" ] || fail "no $DEMO"

tmux_start 80 25 "$DEMO"
tmux_wait_ready
tmux_wait_for 'Console demo'

# Frame characters, and the attributes 1F, 6B, 4F, 9F as the terminal's colours.
tmux_expect_row 1 '╒════'
[ "$(tmux_cell 1 80)" = '╕' ] || fail "top right corner"
tmux_expect_row 2 '│'
[ "$(tmux_cell 2 80)" = '│' ] || fail "right border"
tmux_expect_row 24 '╘════'
[ "$(tmux_cell 24 80)" = '╛' ] || fail "bottom right corner"
tmux_expect_row 7 '│ Shades ░▒▓ █  quotes «»  arrows ↑↓  accents éçÇ'
for cell in "1 1:fg=97 bg=44" "3 3:fg=97 bg=44" "4 3:fg=96 bg=43" "5 3:fg=97 bg=41" \
            "6 3:fg=97 bg=44 blink" "7 3:fg=37 bg=40" "25 1:fg=30 bg=47"; do
  got=$(tmux_cell_style ${cell%%:*})
  [ "$got" = "${cell#*:}" ] || fail "cell ${cell%%:*} has '$got', expected '${cell#*:}'"
done

# Every key the program binds arrives as its PC key word. The demo lists the
# last 13 key words on row 10; each batch ends the list.
expect_keys() {
  local words=$1
  shift
  tmux_keys "$@"
  tmux_wait_for " $words "
}
expect_keys "3B00 3C00 3D00 3E00 3F00 4000 4100 4200 4300 4400" F1 F2 F3 F4 F5 F6 F7 F8 F9 F10
expect_keys "4800 5000 4B00 4D00 4700 4F00 4900 5100 5200 5300" Up Down Left Right Home End PPage NPage IC DC
expect_keys "7300 7400 7700 7500 8400 7600 0F00 0F09 1C0D 240A 0E08 011B" \
  C-Left C-Right C-Home C-End C-PPage C-NPage BTab Tab Enter C-j BSpace Escape
expect_keys "1E01 2E03 1011 1F13 2C1A 2308 2004 0B30 3920" C-a C-c C-q C-s C-z C-h C-d 0 Space
# Alt with a key arrives as one key of its own, not as Esc and a character.
expect_keys "2D00 1000 1C00 011B" M-x M-q M-Enter Escape
tmux_text 'é«»ü'
tmux_wait_for 'Typed: 0 é«»ü'  # after the 0 and blank typed above
tmux_wait_for '0082 00AE 00AF 0081'
tmux_text '€'  # no code page 437 form: dropped
tmux_keys x
tmux_wait_for 'Typed: 0 é«»üx'
[ "$(tmux_cursor)" = "17 12 1" ] || fail "cursor after the typed text: $(tmux_cursor)"

# Clicks: the key word of the buttons and the cell, 1-based.
tmux_click 11 6
tmux_wait_for 'Click: EF00 at column 11, row 6'
tmux_click 40 20 right
tmux_wait_for 'Click: EE00 at column 40, row 20'
tmux_press 5 3 left
tmux_press 5 3 right
tmux_release 5 3
tmux_wait_for 'Click: ED00 at column 5, row 3'  # both buttons, answered on release

# Esc twice ends the program with exit code 0 and gives the terminal back.
tmux_keys Escape Escape
tmux_wait_exit
[ "$(tmux_status)" = 0 ] || fail "exit status $(tmux_status)"
[ "$(tmux_flags)" = 000 ] || fail "terminal not restored after the end: $(tmux_flags)"
tmux_stop

# Ctrl-Enter as a terminal with extended keys reports it.
TMUX_EXTENDED_KEYS=always tmux_start 80 25 "$DEMO"
tmux_wait_ready
tmux_keys C-Enter C-j
tmux_wait_for 'Keys:  1C0A 240A '
tmux_stop

# A terminal that reports modified keys only when asked: the demo asks at start and
# turns it off at the end, so that the shell after it no longer gets them (Ctrl-Enter
# sends nothing then, the three letters after it arrive alone).
TMUX_EXTENDED_KEYS=on tmux_start 80 25 \
  "sh -c '$DEMO; stty raw -echo; dd bs=1 count=3 2>/dev/null | od -An -c; sleep 30'"
tmux_wait_ready
tmux_keys C-Enter C-j S-Space
tmux_wait_for 'Keys:  1C0A 240A 3920 '
tmux_keys Escape Escape
for _ in $(seq 100); do [ "$(tmux_flags)" = 000 ] && break; sleep 0.05; done
[ "$(tmux_flags)" = 000 ] || fail "terminal not restored after the end: $(tmux_flags)"
sleep 0.5  # the shell's stty
tmux_keys C-Enter
tmux_text xyz
tmux_wait_for '   x   y   z'
tmux_stop

# Without an alternate screen (vt100) the end leaves a blank screen, the cursor at the
# top: the shell does not write over the program's last screen.
tmux_start 80 25 "env TERM=vt100 sh -c '$DEMO; echo The shell again; sleep 30'"
TMUX_READY_FLAGS=10 tmux_wait_ready  # no mouse
tmux_wait_for 'Console demo'
tmux_keys Escape Escape
tmux_wait_for 'The shell again'
tmux_expect_row 1 'The shell again'
[ -z "$(tmux_screen | sed 1d | tr -d ' \n')" ] || fail "the program's screen stayed behind"
tmux_stop

# Too small: a notice, then the whole screen as soon as the terminal is 80 x 25.
tmux_start 80 24 "$DEMO"
tmux_wait_ready
tmux_wait_for 'The terminal is 80 x 24; this program needs at least 80 x 25.'
tmux_wait_for 'Make the window larger, or press Esc or q to quit.'
tmux_keys a  # dropped while nothing can be seen
tmux_resize 80 25
tmux_wait_for 'Console demo'
tmux_expect_row 24 '╘════'
tmux_expect_row 12 '│ Typed:  '
tmux_keys b
tmux_wait_for 'Typed: b'
tmux_resize 60 25
tmux_wait_for 'The terminal is 60 x 25; this program needs at least'
tmux_wait_for '80 x 25.'
tmux_resize 100 30
tmux_wait_for 'Console demo'
tmux_expect_row 12 '│ Typed: b '

# q on the notice ends the program with exit code 0, the terminal blank and restored.
tmux_resize 80 24
tmux_wait_for 'press Esc or q to quit'
tmux_text q
tmux_wait_exit
[ "$(tmux_status)" = 0 ] || fail "exit status after q on the notice: $(tmux_status)"
[ "$(tmux_flags)" = 000 ] || fail "terminal not restored after q on the notice: $(tmux_flags)"
[ -z "$(tmux_screen | grep -v '^Pane is dead' | tr -d ' \n')" ] || fail "the notice stayed on the screen"

# SIGTERM: the terminal is restored and the program ends at once.
tmux_start 80 25 "$DEMO"
tmux_wait_ready
tmux_wait_for 'Console demo'

kill -TERM "$(tmux_pid)"
tmux_wait_exit
[ "$(tmux_status)" = 143 ] || fail "exit status after SIGTERM: $(tmux_status)"
[ "$(tmux_flags)" = 000 ] || fail "terminal not restored after SIGTERM: $(tmux_flags)"

# Without a locale in the environment the terminal's character set is unknown: the
# frame and the shades go through the terminal's line-drawing set (tmux holds such
# cells as SO and the set's letters), the rest as plain ASCII.
tmux_start 80 25 env -u LANG -u LC_ALL -u LC_CTYPE "$DEMO"
tmux_wait_ready
tmux_wait_for 'Console demo'
case "$("${TMUX_CMD[@]}" capture-pane -p -e -t "$TMUX_TARGET" -S 0 -E 0)" in
  *$'\016lqqqq'*) ;;
  *) fail "without a locale the frame is not drawn in the line-drawing set" ;;
esac
tmux_row 7 | grep -qF 'quotes <>  arrows' || fail "without a locale: $(tmux_row 7)"
tmux_row 7 | grep -qF 'accents ecC' || fail "without a locale: $(tmux_row 7)"

# SIGHUP the same way, while the program waits for a key.
tmux_start 80 25 "$DEMO"
tmux_wait_ready
tmux_wait_for 'Console demo'
kill -HUP "$(tmux_pid)"
tmux_wait_exit
[ "$(tmux_status)" = 129 ] || fail "exit status after SIGHUP: $(tmux_status)"
[ "$(tmux_flags)" = 000 ] || fail "terminal not restored after SIGHUP: $(tmux_flags)"
echo PASS
