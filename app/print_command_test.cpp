/*
 * Drives PrintMenu with scripted keys against the shared club and checks which prompts appear,
 * what reaches a MemoryPrinter and whether it was opened. Keys are queued before the call, since
 * PrintMenu returns only when its menus and list are finished.
 */
#include "app/printing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/print_test_support.h"

namespace app {
namespace {

using print_testing::Club;
using print_testing::ListsFixture;

std::string Padded(std::string_view text) {
  std::string line(text);
  line.resize(80, ' ');
  return line;
}

class PrintCommandTest : public ListsFixture {};

TEST_F(PrintCommandTest, TheMenusLeadToEachListOrToNothing) {
  Build(Club());
  const std::string kMain(kPrintMenuPrompt);
  const std::string kLadies(kLadiesMenuPrompt);
  const std::string kJuniors(kJuniorsMenuPrompt);
  const std::string kMens(kMensMenuPrompt);
  const std::string kMailing(kMailingMenuPrompt);
  struct Case {
    std::vector<console::KeyWord> keys;  // one answer per menu
    std::vector<std::string> prompts;
    std::string first_line;  // of the list printed; empty: nothing printed
    // A score list is 6 heading lines plus one per ranked archer. Men limited has 13 entrants, but
    // ZIMMER's total is 0 and he is left out, so 6 + 12 = 18. The score sheet likewise leaves out
    // ZIMMER and MOORE: 28 - 2 = 26 blocks.
    std::size_t lines;
  } cases[] = {
      {{'C'}, {kMain}, std::string(34, ' ') + "CADET SCORES", 7},
      {{'L', 'L'}, {kMain, kLadies}, std::string(29, ' ') + "LADIES LIMITED SCORES", 8},
      {{'l', 'u'}, {kMain, kLadies}, std::string(28, ' ') + "LADIES UNLIMITED SCORES", 7},
      {{'L', 'A'}, {kMain, kLadies}, "", 0},
      {{'J', 'L'}, {kMain, kJuniors}, std::string(29, ' ') + "JUNIOR LIMITED SCORES", 7},
      {{'J', 'U'}, {kMain, kJuniors}, std::string(28, ' ') + "JUNIOR UNLIMITED SCORES", 7},
      {{'J', 'B'}, {kMain, kJuniors}, std::string(29, ' ') + "JUNIOR BAREBOW SCORES", 7},
      {{'J', 'A'}, {kMain, kJuniors}, "", 0},
      {{'M', 'L'}, {kMain, kMens}, std::string(30, ' ') + "MENS LIMITED SCORES", 18},
      {{'M', 'U'}, {kMain, kMens}, std::string(29, ' ') + "MENS UNLIMITED SCORES", 7},
      {{'M', 'B'}, {kMain, kMens}, std::string(30, ' ') + "MENS BAREBOW SCORES", 7},
      {{'M', 'H'}, {kMain, kMens}, std::string(24, ' ') + "MENS BOWHUNTER UNLIMITED SCORES", 7},
      {{'M', 'A'}, {kMain, kMens}, "", 0},
      {{'A', 'A'}, {kMain, kMailing}, "", 2 + 15 * 6 + 6},  // non-members: two empty lines first
      {{'A', 'C'}, {kMain, kMailing}, "", 2 + 13 * 6 + 6},  // members
      {{'A', 'S'}, {kMain, kMailing}, "", 2 + 26 * 7 + 2 * 3},  // score sheet
      {{'A', 'E'}, {kMain, kMailing}, "", 0},
      {{'E'}, {kMain}, "", 0},
      {{'e'}, {kMain}, "", 0},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.keys.begin(), c.keys.end());
    MemoryPrinter printer;
    std::vector<std::string> seen(c.keys.size());
    // seen has its full size before the loop, so the addresses handed to Answer stay valid until
    // the script fills them.
    for (std::size_t i = 0; i < c.keys.size(); ++i) Answer(c.keys[i], &seen[i]);
    PrintMenu(fileblock_, printer);
    std::vector<std::string> expected;
    for (const std::string& p : c.prompts) expected.push_back(Padded(p));
    EXPECT_EQ(seen, expected) << what;
    EXPECT_EQ(printer.lines().size(), c.lines) << what;
    // A way out must not even open the printer, which a line count of 0 alone would not show.
    EXPECT_EQ(printer.opens(), c.lines == 0 ? 0 : 1) << what;
    // The mailing cases leave first_line empty although they print; for them the line count is the
    // check.
    if (!c.first_line.empty()) {
      ASSERT_FALSE(printer.lines().empty()) << what;
      EXPECT_EQ(printer.lines()[0], c.first_line) << what;
    }
    // A key left over would mean that fewer menus were asked than the case lists.
    EXPECT_TRUE(script_.Exhausted()) << what;
  }
}

TEST_F(PrintCommandTest, MenusIgnoreKeysTheyDoNotList) {
  Build(Club());
  MemoryPrinter printer;
  script_.Keys({'M', 'M'});  // typed ahead of the menu: thrown away
  Answer(console::kKeyEsc);
  // Of these only the final m is on the first menu, so it alone leads on, to the men's menu.
  for (console::KeyWord k : {console::KeyWord{'Z'}, console::KeyWord{'1'}, console::kKeyF8,
                             console::kKeyEnter, console::KeyWord{'s'}, console::KeyWord{'m'}}) {
    script_.Key(k);
  }
  std::string mens;
  Answer(console::kKeyEsc, &mens);
  // C and E are valid on the first menu but not here, which shows that each menu goes by its own
  // letters. The h then prints the bowhunters.
  script_.Keys({'C', 'E', 'x', 'h'});  // not on the men's menu, then Bow(H)unter
  PrintMenu(fileblock_, printer);
  EXPECT_EQ(mens, Padded(kMensMenuPrompt));
  ASSERT_EQ(printer.lines().size(), 7u);
  // Index 6 is the first line after the heading; the total is 3 * 390 + 380 = 1550.
  EXPECT_EQ(printer.lines()[6],
            " 1. ED              EDWARDS          390   390   390   380      1550");
}

TEST_F(PrintCommandTest, AnEmptyFileblockAnswersEveryListWithTheNotice) {
  Build({});
  MemoryPrinter printer;
  Answer('A');
  Answer('S');
  std::string notice;
  // The notice comes only after both menus are answered, so this waits for its text on the message
  // line before pressing a key.
  AcknowledgeNotice(&notice);
  PrintMenu(fileblock_, printer);
  EXPECT_EQ(notice, Padded(" No records available. Press any key..."));
  EXPECT_EQ(printer.opens(), 0);
}

}  // namespace
}  // namespace app
