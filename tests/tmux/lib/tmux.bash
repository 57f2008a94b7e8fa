# Helpers for tests that drive a program inside tmux and read its screen back.
# Source this file from a test script (tests/tmux/*.sh; CTest runs each as
# `bash script.sh <build dir>`). Every test gets its own tmux server, ended at exit.
#
#   source "$(dirname "$0")/lib/tmux.bash"
#   tmux_start 80 25 "$BUILD/console-demo"   # program in a fresh 80 x 25 pane
#   tmux_wait_ready                          # its keypad (and mouse) are on: keys arrive decoded
#   tmux_keys F1 C-Left BTab Enter Escape    # tmux key names (S-Tab is BTab)
#   tmux_text 'é«»'                          # literal text
#   tmux_click 11 6 [left|middle|right]      # press and release at column 11, row 6 (1-based)
#   tmux_press 11 6; tmux_release 11 6       # the two apart (TMUX_MOUSE=sgr for xterm-256color)
#   tmux_wait_for 'Typed: é'                 # until the text is on screen (fails with the screen)
#   tmux_wait_gone 'Typed: é'                # until it is gone
#   tmux_expect_row 12 ' │ Typed: é'         # row 12 starts with the text
#   tmux_cell 1 80                           # the character in row 1, column 80
#   tmux_cell_style 3 3                      # e.g. "fg=97 bg=44" or "fg=37 bg=40 blink"
#   tmux_cursor                              # "COLUMN ROW VISIBLE", 1-based
#   tmux_resize 80 25
#   tmux_stop                                # ends the server; tmux_status gives the exit code
#
# Options, set before tmux_start: TMUX_EXTENDED_KEYS=always makes tmux pass Ctrl-Enter
# and other modified keys as extended key sequences, TMUX_EXTENDED_KEYS=on only while
# the program asks for them (xterm's modifyOtherKeys); TMUX_READY_FLAGS is what
# tmux_wait_ready waits for (default 11: keypad and mouse on; 10 for keypad only).

set -u
export LANG=C.UTF-8
unset TMUX

TMUX_SERVERS=0
TMUX_STARTED=()
TMUX_CMD=()
TMUX_PANE_PID=""
TMUX_TARGET=S
TMUX_WIDTH=80

fail() {
  echo "FAIL: $*" >&2
  if [ ${#TMUX_CMD[@]} -gt 0 ] && "${TMUX_CMD[@]}" has-session -t "$TMUX_TARGET" 2>/dev/null; then
    echo "--- screen ---" >&2
    tmux_screen >&2
    echo "--------------" >&2
  fi
  exit 1
}

tmux_stop() {
  [ ${#TMUX_CMD[@]} -gt 0 ] && "${TMUX_CMD[@]}" kill-server 2>/dev/null
  TMUX_CMD=()
}
# Every server this test started, whichever of them TMUX_CMD names at the end: a test
# that drives several programs keeps their servers apart, and none may outlive it.
tmux_stop_all() {
  local name
  for name in "${TMUX_STARTED[@]}"; do tmux -L "$name" kill-server 2>/dev/null; done
  TMUX_STARTED=()
  TMUX_CMD=()
}
trap tmux_stop_all EXIT

# tmux_start COLUMNS ROWS COMMAND: the program runs in a pane that stays after it ends.
tmux_start() {
  local width=$1 height=$2
  shift 2
  TMUX_WIDTH=$width
  tmux_stop
  # A server of its own for every start: a socket just killed may still be going away.
  TMUX_SERVERS=$((TMUX_SERVERS + 1))
  # The name carries more than the process number: a server another test left behind
  # (one killed before its trap ran) may bear a number the system has given out again.
  local name="archery-test-$$-$RANDOM$RANDOM-$TMUX_SERVERS"
  TMUX_STARTED+=("$name")
  TMUX_CMD=(tmux -L "$name" -f /dev/null)
  "${TMUX_CMD[@]}" start-server \; set -g status off \; set -sg escape-time 10 \
    \; set -g remain-on-exit on ${TMUX_EXTENDED_KEYS:+\; set -s extended-keys "$TMUX_EXTENDED_KEYS"} \
    \; new-session -d -s "$TMUX_TARGET" -x "$width" -y "$height" "exec $*" \
    || fail "tmux could not start $*"
  TMUX_PANE_PID=$(tmux_pid)
}

# Waits until the program has switched the keypad (and the mouse) on; keys sent
# before that arrive undecoded.
tmux_wait_ready() {
  local want=${TMUX_READY_FLAGS:-11} flags=""
  for _ in $(seq 100); do
    flags=$("${TMUX_CMD[@]}" display -p -t "$TMUX_TARGET" '#{keypad_cursor_flag}#{mouse_any_flag}')
    [ "$flags" = "$want" ] && return 0
    sleep 0.05
  done
  fail "the program did not switch keypad and mouse on (flags $flags, wanted $want)"
}

tmux_keys() { "${TMUX_CMD[@]}" send-keys -t "$TMUX_TARGET" "$@"; }
tmux_text() { "${TMUX_CMD[@]}" send-keys -t "$TMUX_TARGET" -l "$1"; }
tmux_hex() { "${TMUX_CMD[@]}" send-keys -t "$TMUX_TARGET" -H "$@"; }

# Mouse reports as the program's terminal type asks for them: X10 (ESC [ M, 32 +
# button, 33 + x, 33 + y, x and y 0-based; button 3 is the release), what ncurses
# asks for under tmux-256color, or SGR (ESC [ < button ; column ; row, then M for a
# press or m for a release, 1-based), under xterm-256color: TMUX_MOUSE=sgr. Press and
# release go in two calls, as a terminal sends them.
TMUX_MOUSE=${TMUX_MOUSE:-x10}
TMUX_PRESSED=0
tmux_mouse() {
  local code=$1 column=$2 row=$3 final=${4:-M}
  if [ "$TMUX_MOUSE" = sgr ]; then
    tmux_hex $(printf '\033[<%d;%d;%d%s' "$code" "$column" "$row" "$final" | od -An -tx1)
  else
    tmux_hex 1b 5b 4d "$(printf %x $((32 + code)))" "$(printf %x $((32 + column)))" \
      "$(printf %x $((32 + row)))"
  fi
}
tmux_press() {
  case "${3:-left}" in left) TMUX_PRESSED=0 ;; middle) TMUX_PRESSED=1 ;; right) TMUX_PRESSED=2 ;; *) fail "button $3" ;; esac
  tmux_mouse "$TMUX_PRESSED" "$1" "$2"
}
tmux_release() {
  if [ "$TMUX_MOUSE" = sgr ]; then tmux_mouse "$TMUX_PRESSED" "$1" "$2" m; else tmux_mouse 3 "$1" "$2"; fi
}
tmux_click() {
  tmux_press "$1" "$2" "${3:-left}"
  tmux_release "$1" "$2"
}

# The screen as text, every row padded to the pane's width.
tmux_screen() {
  "${TMUX_CMD[@]}" capture-pane -p -t "$TMUX_TARGET" | while IFS= read -r line; do
    printf '%s%*s\n' "$line" $((TMUX_WIDTH - ${#line})) ''
  done
}
tmux_row() { tmux_screen | sed -n "${1}p"; }
# tmux_cell ROW COLUMN: the character in one cell.
tmux_cell() {
  local line
  line=$(tmux_row "$1")
  printf '%s\n' "${line:$(($2 - 1)):1}"
}

tmux_wait_for() {
  local text=$1 seconds=${2:-5}
  for _ in $(seq $((seconds * 20))); do
    tmux_screen | grep -qF -- "$text" && return 0
    sleep 0.05
  done
  fail "'$text' did not appear within $seconds s"
}

# tmux_wait_gone TEXT [SECONDS]: until the text is no longer on screen.
tmux_wait_gone() {
  local text=$1 seconds=${2:-5}
  for _ in $(seq $((seconds * 20))); do
    tmux_screen | grep -qF -- "$text" || return 0
    sleep 0.05
  done
  fail "'$text' was still there after $seconds s"
}

# tmux_wait_for_style ROW COLUMN STYLE [SECONDS]: until the cell has the style
# tmux_cell_style reports (fails with the screen).
tmux_wait_for_style() {
  local row=$1 column=$2 style=$3 seconds=${4:-5}
  for _ in $(seq $((seconds * 20))); do
    [ "$(tmux_cell_style "$row" "$column")" = "$style" ] && return 0
    sleep 0.05
  done
  fail "cell $row,$column did not take the style '$style' within $seconds s"
}

# tmux_expect_row ROW TEXT: the row begins with TEXT.
tmux_expect_row() {
  local row=$1 text=$2 got
  got=$(tmux_row "$row")
  [ "${got:0:${#text}}" = "$text" ] || fail "row $row is '$got', expected it to begin with '$text'"
}

# tmux_cell_style ROW COLUMN: the colours and attributes tmux holds for the cell,
# from capture-pane -e: "fg=N bg=N" (SGR colour codes; "default" when none) and
# the flags bold, blink, reverse, underline.
tmux_cell_style() {
  local row=$1 column=$2 line i=0 cell=0 ch params
  local fg=default bg=default bold="" blink="" reverse="" underline=""
  line=$("${TMUX_CMD[@]}" capture-pane -p -e -t "$TMUX_TARGET" -S $((row - 1)) -E $((row - 1)))
  while [ $i -lt ${#line} ]; do
    ch=${line:i:1}
    if [ "$ch" = $'\e' ]; then
      params=${line:i+2}
      params=${params%%m*}
      i=$((i + 3 + ${#params}))
      local codes=() k=0
      IFS=';' read -ra codes <<<"${params:-0}"
      while [ $k -lt ${#codes[@]} ]; do
        local c=${codes[k]}
        case "$c" in
          0 | "") fg=default bg=default bold="" blink="" reverse="" underline="" ;;
          1) bold=" bold" ;;
          4) underline=" underline" ;;
          5) blink=" blink" ;;
          7) reverse=" reverse" ;;
          22) bold="" ;;
          24) underline="" ;;
          25) blink="" ;;
          27) reverse="" ;;
          3[0-7] | 9[0-7]) fg=$c ;;
          39) fg=default ;;
          4[0-7] | 10[0-7]) bg=$c ;;
          49) bg=default ;;
          38) fg="38;5;${codes[k + 2]}" k=$((k + 2)) ;;
          48) bg="48;5;${codes[k + 2]}" k=$((k + 2)) ;;
        esac
        k=$((k + 1))
      done
      continue
    fi
    cell=$((cell + 1))
    if [ $cell -eq "$column" ]; then
      echo "fg=$fg bg=$bg$bold$blink$reverse$underline"
      return 0
    fi
    i=$((i + 1))
  done
  echo "fg=default bg=default"  # past the trimmed end of the row: a blank in default colours
}

tmux_cursor() {
  "${TMUX_CMD[@]}" display -p -t "$TMUX_TARGET" '#{e|+:#{cursor_x},1} #{e|+:#{cursor_y},1} #{cursor_flag}'
}

tmux_resize() { "${TMUX_CMD[@]}" resize-window -t "$TMUX_TARGET" -x "$1" -y "$2"; }

# The program's pid, and after it ended its exit status ("" while it runs).
tmux_pid() { "${TMUX_CMD[@]}" display -p -t "$TMUX_TARGET" '#{pane_pid}'; }
# The program's exit code ("signal N" when a signal ended it), or "" while it
# runs. tmux marks the pane dead when the program closes the terminal and fills in
# the status once it has reaped the process, which tmux 3.3 now and then never
# does; the kernel keeps the status of the unreaped process, so it is read there.
tmux_status() {
  local dead pid stat fields code
  dead=$("${TMUX_CMD[@]}" display -p -t "$TMUX_TARGET" '#{pane_dead}:#{pane_dead_status}:#{pane_dead_signal}')
  case "$dead" in
    1:?*:*) dead=${dead#1:}; echo "${dead%%:*}"; return ;;
    1::?*) echo "signal ${dead##*:}"; return ;;
  esac
  pid=$TMUX_PANE_PID
  [ -n "$pid" ] && [ -r "/proc/$pid/stat" ] || return 0
  stat=$(cat "/proc/$pid/stat" 2>/dev/null) || return 0
  read -ra fields <<<"${stat##*) }"
  [ "${fields[0]}" = Z ] || return 0
  code=${fields[49]}  # field 52: the exit status as waitpid reports it
  if [ $((code & 0x7f)) -eq 0 ]; then echo $((code >> 8)); else echo "signal $((code & 0x7f))"; fi
}
tmux_wait_exit() {
  for _ in $(seq 100); do
    [ -n "$(tmux_status)" ] && return 0
    sleep 0.05
  done
  fail "the program did not end"
}
tmux_flags() {
  "${TMUX_CMD[@]}" display -p -t "$TMUX_TARGET" \
    '#{alternate_on}#{keypad_cursor_flag}#{mouse_any_flag}'
}
