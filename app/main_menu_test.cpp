/*
 * Checks the two ways a main-menu command is chosen: by a click on the menu line and by a key. The
 * click test runs a table of cells around the word edges. The key test compares the whole command
 * table byte by byte after binding, then reads keys through it. That table is shared by the
 * program, so the test starts from the built-in one and puts it back at the end.
 */
#include "app/startup.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/commands.h"
#include "console/keys.h"

namespace app {
namespace {

using namespace console;  // key words

TEST(MainMenu, ClicksOnTheMenuLineSelectItsWords) {
  struct Case {
    int column;
    int row;
    std::uint8_t command;  // 99: left as it was
  } cases[] = {
      {1, 25, 99},  {2, 25, 99},  {3, 25, 30},  {8, 25, 30},  {9, 25, 99},  {10, 25, 31},
      {15, 25, 31}, {16, 25, 99}, {17, 25, 32}, {23, 25, 32}, {24, 25, 99}, {25, 25, 33},
      {30, 25, 33}, {31, 25, 99}, {32, 25, 34}, {40, 25, 34}, {41, 25, 99}, {42, 25, 36},
      {49, 25, 36}, {50, 25, 99}, {51, 25, 37}, {57, 25, 37}, {58, 25, 99}, {59, 25, 28},
      {69, 25, 28}, {70, 25, 99}, {71, 25, 3},  {78, 25, 3},  {79, 25, 99}, {80, 25, 99},
      {3, 24, 99},  {78, 1, 99},
  };
  for (const Case& c : cases) {
    // No menu word has command 99, so finding it afterwards proves the click changed nothing.
    std::uint8_t command = 99;
    MessageLineClick(c.column, c.row, command);
    EXPECT_EQ(command, c.command) << "column " << c.column << ", row " << c.row;
  }
  // Each word lies under its text on the menu line.
  EXPECT_EQ(kMenuLine.substr(2, 6), "F2-Add");
  EXPECT_EQ(kMenuLine.substr(70, 8), "Esc-Quit");
  EXPECT_EQ(kMenuLine.size(), 78u);
}

TEST(MainMenu, KeysChangeTheirEntriesInPlaceOrFollowTheBuiltInTable) {
  BrowserCommands() = BuiltInBrowserCommands();
  ASSERT_TRUE(BindMainMenuKeys());
  const CommandTable built_in = BuiltInBrowserCommands();
  std::vector<std::uint8_t> expected(built_in.bytes().begin(), built_in.bytes().end());
  // These three bytes are the command numbers of existing entries; the rest of those entries must
  // stay as built in.
  expected[7] = 29;   // F1
  expected[11] = 17;  // Home
  expected[31] = 16;  // End
  // Eight entries of four bytes, ending in the command number: 0x3C with 30 is F2 for Add. They
  // stand in the order of kBindings.
  const std::vector<std::uint8_t> added = {
      3, 0, 0x3C, 30, 3, 0, 0x3D, 31, 3, 0, 0x3E, 32, 3, 0, 0x3F, 33,
      3, 0, 0x40, 34, 3, 0, 0x42, 36, 3, 0, 0x43, 37, 3, 0, 0x44, 28};
  // Overwrites bytes 101 to 132 without growing the vector, since the table keeps its size when
  // entries are added.
  std::copy(added.begin(), added.end(), expected.begin() + 101);
  const std::vector<std::uint8_t> got(BrowserCommands().bytes().begin(),
                                      BrowserCommands().bytes().end());
  EXPECT_EQ(got, expected);

  // Binding again (a second start in one process) changes nothing.
  ASSERT_TRUE(BindMainMenuKeys());
  EXPECT_EQ(std::vector<std::uint8_t>(BrowserCommands().bytes().begin(), BrowserCommands().bytes().end()),
            expected);

  // F7 stays unbound: ReadCommand gives 0 for it.
  std::vector<KeyWord> keys = {kKeyF7, kKeyF1, kKeyF10, kKeyEnd};
  // The reader hands out the four keys in turn without a bounds check, so the four reads below may
  // take only one key apiece.
  std::size_t next = 0;
  const KeyReader reader = [&] { return keys[next++]; };
  KeyWord last = 0;
  EXPECT_EQ(ReadCommand(BrowserCommands(), reader, last), 0);
  EXPECT_EQ(ReadCommand(BrowserCommands(), reader, last), 29);
  EXPECT_EQ(ReadCommand(BrowserCommands(), reader, last), 28);
  EXPECT_EQ(ReadCommand(BrowserCommands(), reader, last), 16);
  BrowserCommands() = BuiltInBrowserCommands();
}

}  // namespace
}  // namespace app
