# The Browser on a real terminal: browser-demo inside tmux over its sample of 120
# participants, moved through with real keys and clicks, its rows read back.
source "$(dirname "$0")/lib/tmux.bash"
BUILD=${1:?usage: browser_demo.sh BUILD_DIR}
DEMO="$BUILD/browser-demo"
[ -x "$DEMO" ] || fail "no $DEMO"

HIGHLIGHT="fg=30 bg=47"  # attribute 0x70, the cursor row

# wait_row ROW TEXT: until the row begins with TEXT.
wait_row() {
  local got=""
  for _ in $(seq 100); do
    got=$(tmux_row "$1")
    [ "${got:0:${#2}}" = "$2" ] && return 0
    sleep 0.05
  done
  fail "row $1 is '$got', expected it to begin with '$2'"
}
# expect_cursor ROW: the window's highlighted row is that screen row, and only it.
expect_cursor() {
  local style=""
  for _ in $(seq 100); do
    style=$(tmux_cell_style "$1" 2)
    [ "$style" = "$HIGHLIGHT" ] && break
    sleep 0.05
  done
  [ "$style" = "$HIGHLIGHT" ] || fail "row $1 is not the cursor row ($style)"
  for row in $(seq 4 23); do
    [ "$row" = "$1" ] && continue
    [ "$(tmux_cell_style "$row" 2)" != "$HIGHLIGHT" ] || fail "row $row is highlighted as well as $1"
  done
}

tmux_start 80 25 "$DEMO"
tmux_wait_ready
tmux_wait_for 'ADAMS, ANNA'
tmux_expect_row 1 ' Browser demo'
tmux_expect_row 3 '│Name                    City            Score'
tmux_expect_row 4 '│ADAMS, ANNA             BELLEVILLE      100'
tmux_expect_row 23 '│BAKER, JOY              OTTAWA          203'
[ "$(tmux_cell 4 80)" = '↑' ] || fail "no up arrow at the top of the scroll bar"
[ "$(tmux_cell 23 80)" = '↓' ] || fail "no down arrow at its bottom"
[ "$(tmux_cell 5 80)" = '▓' ] || fail "the thumb is not at the top of the track"
expect_cursor 4

# Down moves the cursor; Enter hands its participant to the demo, which shows it.
tmux_keys Down Down
expect_cursor 6
tmux_keys Enter
tmux_wait_for 'Selected: ADAMS, CARL of CORNWALL, score 174'
expect_cursor 6

# A page down keeps the cursor's row; End shows the last page.
tmux_keys NPage
wait_row 4 '│CLARK, ANNA'
expect_cursor 6
tmux_keys End
wait_row 4 '│KING, ANNA'
tmux_expect_row 23 '│LEWIS, JOY'
expect_cursor 23
[ "$(tmux_cell 22 80)" = '▓' ] || fail "the thumb did not follow to the bottom"
tmux_keys Down  # at the end: the same page
sleep 0.2
tmux_expect_row 4 '│KING, ANNA'
expect_cursor 23

# From the first page, Down past the last row scrolls one row in (the step is 1).
tmux_keys Home
wait_row 4 '│ADAMS, ANNA'
expect_cursor 4
tmux_keys Down Down Down Down Down Down Down Down Down Down \
  Down Down Down Down Down Down Down Down Down Down
wait_row 4 '│ADAMS, BEN'
tmux_expect_row 23 '│CLARK, ANNA'
expect_cursor 23

# Clicks: another row takes the cursor, a second click on it selects; the scroll
# bar's up arrow moves a line up.
tmux_click 10 8
expect_cursor 8
tmux_click 10 8
tmux_wait_for 'Selected: ADAMS, FAY of OTTAWA'
tmux_click 80 4
expect_cursor 7
tmux_keys Home

# Sideways: the rows move left by a column per press.
tmux_keys Right Right
wait_row 4 '│AMS, ANNA'
tmux_keys Left Left
wait_row 4 '│ADAMS, ANNA'

# F5 browses the city index from the same participant.
tmux_keys F5
tmux_wait_for 'Key: City'
wait_row 5 '│ADAMS, HELEN            BELLEVILLE'
tmux_expect_row 4 '│ADAMS, ANNA             BELLEVILLE'
tmux_expect_row 6 '│BAKER, ERIC             BELLEVILLE'

tmux_keys Escape
tmux_wait_exit
[ "$(tmux_status)" = 0 ] || fail "exit status $(tmux_status)"
[ "$(tmux_flags)" = 000 ] || fail "terminal not restored: $(tmux_flags)"
echo PASS
