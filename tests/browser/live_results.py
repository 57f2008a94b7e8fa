#!/usr/bin/env python3
"""archery-tool serve in headless Chromium: the live results page and the scoreboard.

A club is made and served on the loopback address; Chromium opens / at a phone's size and
/board at 1920 x 1080 and 1280 x 720. A participant added through archery-tool (the
participant library, as a station adds one) must show on the open page within the poll
interval and the server's look at the files, without a reload and with the reader kept at
the same place; the board must show one table at a time that fits the screen, take in a
new participant the same way and turn to the next part by itself. The pages' own scripts
must run under their Content-Security-Policy, which nothing may break. Screenshots go to
BUILD/browser.

Usage: tests/browser/live_results.py BUILD_DIR   (make test-browser)
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp import Browser  # noqa: E402

POLL = 3   # seconds between the page's checks (tool/live_results.h)
TICK = 1   # seconds between the server's looks at the files (tool/serve_command.cpp)
TURN = 8   # seconds a board shows one part (participant/results_board.h)
LATE = POLL + TICK + 1  # the longest a change may take to show


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def main():
    build = os.path.abspath(sys.argv[1])
    tool = os.path.join(build, "archery-tool")
    out = os.path.join(build, "browser")
    os.makedirs(out, exist_ok=True)
    chromium = os.environ.get("CHROMIUM") or shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium:
        fail("no chromium on PATH (set CHROMIUM to one)")
    work = tempfile.mkdtemp()
    try:
        run(tool, chromium, out, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("PASS")


def add(tool, club, rows):
    """Adds participants as a station would: through archery-tool, which takes the lock."""
    path = os.path.join(club, "add.csv")
    with open(path, "w") as f:
        f.write("last_name,first_name,home_club,category,class,score1,score2,score3,score4\n" + rows)
    subprocess.run([tool, "-C", club, "import", "-q", path], check=True)


def run(tool, chromium, out, work):
    club = os.path.join(work, "club")
    os.mkdir(club)
    subprocess.run([tool, "-C", club, "create", "-q"], check=True)
    rows = []
    letters = "abcdefghij"
    code = lambda i: "".join(letters[int(d)] for d in "%03d" % i)
    rows += ["Cadet%s,Kid,Bramblewood Fletchers,CADET,BAREBOW,%d,40,40,40" % (code(i), 40 + i) for i in range(3)]
    rows += ["Junior%s,Jo,Ottawa Valley,JUNIOR,LIMITED,%d,200,200,200" % (code(i), 200 + i % 4) for i in range(6)]
    rows += ["Bowyer%s,Lady,Rideau Bowmen,LADIES,UNLIMITED,%d,250,250,250" % (code(i), 250 + i) for i in range(8)]
    rows += ["Archer%s,Men,Quinte Archers,MEN,LIMITED,%d,300,300,%d" % (code(i), 300 + i * 7 % 40, i % 3 * 5)
             for i in range(30)]
    add(tool, club, "\n".join(rows) + "\n")
    with open(os.path.join(club, "club.conf"), "w") as f:
        f.write("name = Bramblewood Fletchers\n")

    serve = subprocess.Popen([tool, "-C", club, "serve", "--listen", "127.0.0.1:0", "--title", "Autumn Shoot",
                              "--date", "18 October 2026"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             text=True)
    try:
        first = serve.stdout.readline()
        found = re.search(r"(http://127\.0\.0\.1:\d+/)", first)
        if not found:
            fail("serve did not tell its address: " + first + serve.stdout.read())
        base = found.group(1)
        with Browser(chromium, os.path.join(work, "profile")) as browser:
            check_page(browser.new_tab(), base, tool, club, out)
            check_board(browser.new_tab(), base, tool, club, out)
    finally:
        serve.send_signal(signal.SIGTERM)
        try:
            said, _ = serve.communicate(timeout=10)
        except subprocess.TimeoutExpired:
            serve.kill()
            fail("serve did not end on SIGTERM")
    if serve.returncode != 128 + signal.SIGTERM:
        fail("serve ended with %d on SIGTERM:\n%s" % (serve.returncode, said))
    changes = [line for line in said.splitlines() if " results: " in line]
    if len(changes) != 2:
        fail("serve told %d changes for the 2 made (a line per change, not per request):\n%s" % (len(changes), said))
    print("serve: a line for each of the 2 changes, ended cleanly on SIGTERM")


def quiet(tab, where):
    bad = [m for m in tab.console_messages() if "Content Security Policy" in m or m.startswith("exception")
           or m.startswith("error")]
    if bad:
        fail(where + ": the browser said " + " | ".join(bad))


def check_page(tab, base, tool, club, out):
    tab.viewport(390, 844, mobile=True)
    tab.open(base)
    if not tab.wait_for("document.getElementById('live').textContent.startsWith('Live:')", 5):
        fail("the page's script did not run (blocked by its Content-Security-Policy?)")
    tab.screenshot(os.path.join(out, "live-phone.png"))
    # The reader is halfway down Men Limited, below the table that is about to grow.
    tab.evaluate("window.scrollTo(0, document.getElementById('men-limited').offsetTop + 300); window.kept = 'yes'")
    top = tab.evaluate("document.getElementById('men-limited').getBoundingClientRect().top")
    add(tool, club, "Newlady,Nora,Rideau Bowmen,LADIES,UNLIMITED,290,290,290,290\n")
    took = tab.wait_for("document.body.textContent.includes('NEWLADY')", LATE + 5)
    if took is None or took > LATE:
        fail("the new participant showed %s" % ("never" if took is None else "after %.1f s" % took))
    if tab.evaluate("window.kept") != "yes":
        fail("the page was reloaded")
    place = tab.evaluate("[...document.querySelectorAll('#ladies-unlimited tbody tr')]"
                         ".find(r => r.textContent.includes('NEWLADY')).cells[0].textContent")
    if place != "1":
        fail("the new participant is in place %s, not 1" % place)
    moved = tab.evaluate("document.getElementById('men-limited').getBoundingClientRect().top") - top
    if abs(moved) > 2:
        fail("the reader's place moved by %d px" % moved)
    print("page: the new participant in place 1 after %.1f s (at most %d), no reload, the reader's place kept"
          % (took, LATE))
    tab.viewport(1280, 720)
    tab.evaluate("window.scrollTo(0, 0)")
    tab.screenshot(os.path.join(out, "live-1280x720.png"))
    quiet(tab, "the page")


def board_fits(tab, size):
    shown = tab.evaluate("document.querySelectorAll('main section.table.shown').length")
    if shown != 1:
        fail("the board at %s shows %s tables at once" % (size, shown))
    overflow = tab.evaluate(
        "(() => { const rows = [...document.querySelectorAll('section.shown tbody tr')].filter(r => !r.hidden);"
        " const foot = document.querySelector('footer').getBoundingClientRect().top;"
        " return rows.length ? rows[rows.length - 1].getBoundingClientRect().bottom - foot : 1; })()")
    if overflow > 0:
        fail("the board's rows at %s run %d px past the screen" % (size, overflow))
    rows = tab.evaluate("[...document.querySelectorAll('section.shown tbody tr')].filter(r => !r.hidden).length")
    name = tab.evaluate("document.querySelector('section.shown .name').textContent")
    return name, rows


def check_board(tab, base, tool, club, out):
    tab.viewport(1920, 1080)
    tab.open(base + "board#men-limited")
    if not tab.wait_for("document.body.classList.contains('turning')", 5):
        fail("the board's script did not run")
    tab.evaluate("window.kept = 'yes'")
    name, rows = board_fits(tab, "1920 x 1080")
    if name != "Men Limited" or rows >= 31:
        fail("/board#men-limited shows %d rows of %s, not the first screenful of Men Limited" % (rows, name))
    tab.screenshot(os.path.join(out, "board-1920x1080.png"))
    print("board at 1920 x 1080: %s, %d rows" % (name, rows))
    add(tool, club, "Newman,Ned,Limestone,MEN,LIMITED,400,400,400,400\n")
    took = tab.wait_for("document.body.textContent.includes('NEWMAN')", LATE + 5)
    if took is None or took > LATE or tab.evaluate("window.kept") != "yes":
        fail("the board took in the new participant %s" % ("never" if took is None else "after %.1f s" % took))
    print("board: the new participant after %.1f s, no reload" % took)
    tab.viewport(1280, 720)
    time.sleep(0.3)
    name, rows = board_fits(tab, "1280 x 720")
    tab.screenshot(os.path.join(out, "board-1280x720.png"))
    print("board at 1280 x 720: %s, %d rows" % (name, rows))
    before = tab.evaluate("document.querySelector('section.shown').id + ' ' + "
                          "document.querySelector('section.shown .part').textContent")
    turned = tab.wait_for("document.querySelector('section.shown').id + ' ' + "
                          "document.querySelector('section.shown .part').textContent !== %r" % before, TURN + 2)
    if turned is None:
        fail("the board did not turn from %s within %d s" % (before, TURN + 2))
    board_fits(tab, "1280 x 720, turned")
    tab.viewport(390, 844, mobile=True)
    time.sleep(0.3)
    tab.screenshot(os.path.join(out, "board-phone.png"))
    quiet(tab, "the board")
    print("board: turned from %s after %.1f s" % (before, turned))


if __name__ == "__main__":
    main()
