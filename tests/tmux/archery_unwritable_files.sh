# The club program run by a user who may not write the club's files: no rebuild is
# offered that could not work, the reason is said in words, and nothing is changed.
# Read-only files end the start; a folder that cannot be written still lets the
# program work on its files, and F10 there says why instead of ending the program.
source "$(dirname "$0")/lib/archery.bash" "$@"

if [ "$(id -u)" != 0 ] || ! command -v setpriv >/dev/null; then
  echo "SKIP: running the program as another user needs root and setpriv"
  exit 0
fi
AS_NOBODY="setpriv --reuid=nobody --regid=nogroup --clear-groups"

"$TOOL" create >/dev/null || fail "archery-tool create"
printf 'last_name,first_name\r\nSMITH,JOHN\r\n' >entrants.csv
"$TOOL" import entrants.csv >/dev/null || fail "archery-tool import"
rm entrants.csv
chmod 777 "$CLUB"
chmod 644 Arch.DAT Arch.IX
before=$(cat Arch.DAT Arch.IX | md5sum)

# Files the user may only read, in a folder open to all.
start_program "$AS_NOBODY $PROGRAM"
tmux_keys Enter
tmux_wait_for "The club's files cannot be written: permission denied. Press any key..."
tmux_keys x
tmux_wait_for 'Files could not be opened. Program aborting.'
tmux_wait_exit
[ "$(tmux_status)" = 0 ] || fail "exit status $(tmux_status)"
[ "$(cat Arch.DAT Arch.IX | md5sum)" = "$before" ] || fail "the files were changed"
[ "$(ls)" = "$(printf 'Arch.DAT\nArch.IX')" ] || fail "files were added: $(ls | tr '\n' ' ')"
tmux_stop

# Files the user may write in a folder the user may not: the list works, F10 says why.
chmod 755 "$CLUB"
chmod 666 Arch.DAT Arch.IX
start_program "$AS_NOBODY $PROGRAM"
tmux_keys Enter
tmux_wait_for 'F2-Add F3-Del'
tmux_expect_row 4 '│SMITH, JOHN '
tmux_keys F10
tmux_wait_for "The club's folder cannot be written: permission denied. Press any key..."
tmux_keys x
tmux_wait_for 'F2-Add F3-Del'
tmux_expect_row 4 '│SMITH, JOHN '
tmux_keys Escape
tmux_wait_for 'Quit program? [N]'
tmux_text y
tmux_wait_exit
[ "$(tmux_status)" = 0 ] || fail "exit status $(tmux_status)"
[ "$(ls)" = "$(printf 'Arch.DAT\nArch.IX')" ] || fail "files were added: $(ls | tr '\n' ' ')"
"$TOOL" check >/dev/null || fail "archery-tool check afterwards"

# Save mode needs its journal in the folder: it cannot be had there, and that is said.
start_program "$AS_NOBODY $PROGRAM"
tmux_text y
tmux_wait_for "The club's folder cannot be written: permission denied. Press any key..."
tmux_keys x
tmux_wait_for 'Files could not be opened. Program aborting.'
tmux_wait_exit
[ "$(ls)" = "$(printf 'Arch.DAT\nArch.IX')" ] || fail "files were added: $(ls | tr '\n' ' ')"
echo PASS
