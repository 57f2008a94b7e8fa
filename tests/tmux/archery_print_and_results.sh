# The club program's F8 lists on a real terminal against archery-tool print: every list
# of the menus printed to PRN one after another holds exactly the bytes 'archery-tool
# print' gives for the same letters on the same files. Then F8 R writes results.html
# into the club folder and says where, the same page as 'archery-tool results'.
source "$(dirname "$0")/lib/archery.bash" "$@"

{
  echo 'last_name,first_name,address,city,province,postal_code,home_club,category,class,score1,score2,score3,score4'
  echo 'Robinson,William,12 Elm St,Kingston,ON,K7L 3N6,Bramblewood Fletchers,MEN,LIMITED,450,440,430,420'
  echo 'Young,Peter,77 King St E,Kingston,ON,K7L 2Z1,Bramblewood Fletchers,MEN,LIMITED,375,375,375,375'
  echo 'Adams,John,3 Oak Ave,Napanee,ON,K7R 1A2,Quinte Archers,MEN,LIMITED,370,380,370,380'
  echo 'Parker,Paul,9 Front St,Belleville,ON,K8N 2Y5,Quinte Archers,MEN,UNLIMITED,450,450,450,450'
  echo 'Collins,Carl,28 Clergy St,Kingston,ON,K7L 3S2,Bramblewood Fletchers,MEN,BAREBOW,250,250,250,250'
  echo 'Edwards,Ed,5 Gore St,Perth,ON,K7H 1J9,Rideau Bowmen,MEN,BOWHUNTER,390,390,390,380'
  echo 'Smith,Mary,4 Bay Rd,Kingston,ON,K7M 1A1,Bramblewood Fletchers,LADIES,LIMITED,430,430,430,430'
  echo 'Brown,Linda,22 Mill St,Perth,ON,K7H 1A3,Rideau Bowmen,LADIES,UNLIMITED,400,400,400,400'
  echo 'White,Nancy,90 Barrie St,Kingston,ON,K7L 3J8,Bramblewood Fletchers,LADIES,BAREBOW,225,225,225,225'
  echo 'Scott,Sam,3 Queen St,Kingston,ON,K7K 1A4,Bramblewood Fletchers,JUNIOR,LIMITED,275,275,275,275'
  echo 'Evans,Eric,11 Division St,Kingston,ON,K7K 3Y5,Bramblewood Fletchers,JUNIOR,UNLIMITED,310,310,315,315'
  echo 'Turner,Tom,2 County Rd,Amherstview,ON,K7N 1D6,Limestone,JUNIOR,BAREBOW,150,150,150,150'
  echo 'Taylor,Tim,55 Brock St,Kingston,ON,K7L 1R8,Bramblewood Fletchers,CADET,LIMITED,200,200,200,200'
  echo 'Baker,Ben,8 Wellington St,Kingston,ON,K7L 3B5,Bramblewood Fletchers,CADET,BAREBOW,50,0,0,0'
  echo 'Müller,Jürgen,1 Rue Économe,Zürich,ZH,,Münster,MEN,LIMITED,300,300,300,301'
  echo 'Moore,Mike,12 Elgin St,Ottawa,ON,K1P 5K7,Ottawa Valley,CADET,LIMITED,0,0,0,0'
} >club.csv
"$TOOL" create >/dev/null || fail "archery-tool create"
"$TOOL" import club.csv >/dev/null || fail "archery-tool import"
printf 'name = Bramblewood Fletchers\ntitle = Autumn Shoot\ndate = 18 October 2026\n' >club.conf

start_program
tmux_keys Enter
tmux_wait_for 'F2-Add F3-Del'

# Each list through the menus, as an operator picks it.
second_menu() {
  case $1 in
    L) echo 'Sort by  Ladies' ;;
    J) echo 'Sort by Juniors' ;;
    M) echo 'Sort by Mens' ;;
    A) echo 'Sort by   A)ll' ;;
  esac
}
lists=(C LL LU JL JU JB ML MU MB MH AA AC AS)
for letters in "${lists[@]}"; do
  tmux_keys F8
  tmux_wait_for 'M(A)iling List  E)xit  R)esults'
  tmux_text "${letters:0:1}"
  if [ ${#letters} -eq 2 ]; then
    tmux_wait_for "$(second_menu "${letters:0:1}")"
    tmux_text "${letters:1:1}"
  fi
  tmux_wait_for 'F2-Add F3-Del'
done

# The results page, and where it went.
tmux_keys F8
tmux_wait_for 'E)xit  R)esults'
tmux_text r
tmux_wait_for "Results page written to $PWD/results.html. Press any key..."
tmux_keys Enter
tmux_wait_for 'F2-Add F3-Del'
tmux_keys Escape
tmux_wait_for 'Quit program? [N]'
tmux_text y
tmux_wait_exit
[ "$(tmux_status)" = 0 ] || fail "exit status $(tmux_status)"

[ -s PRN ] || fail "nothing printed to PRN"
"$TOOL" print "${lists[@]}" >tool.prn || fail "archery-tool print"
cmp PRN tool.prn || fail "archery-tool print differs from what F8 printed"
grep -qa 'M'$'\x9a''LLER' PRN || fail "the code page 437 name is not in PRN as stored"

[ -s results.html ] || fail "no results.html"
grep -q '<p class="club">Bramblewood Fletchers</p>' results.html || fail "no club name on the page"
grep -q '<h1>Autumn Shoot</h1>' results.html || fail "not the shoot's title from club.conf"
grep -q '<p class="date">18 October 2026</p>' results.html || fail "not the shoot's date from club.conf"
grep -q '<section id="cadet-barebow"' results.html || fail "the cadet with 50 points has no table"
"$TOOL" results >tool.html 2>/dev/null || fail "archery-tool results"
cmp results.html tool.html || fail "the program's page differs from archery-tool results"
echo PASS
