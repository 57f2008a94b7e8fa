// The header line above the main frame.
#include "app/screen_layout.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "browser/browser_settings.h"
#include "console/console.h"
#include "console/scripted_console.h"
#include "participant/participant.h"
#include "store/errors.h"
#include "store/isam.h"
#include "testing/fault_files.h"

namespace app {
namespace {

using namespace console;  // key words

// The header depends on state that outlives a test: the colours, AppState and the Browser's
// filter. The constructor sets them before a header is drawn, and the destructor resets the filter
// and the state so that neither leaks into the next test.
class HeaderLineTest : public ::testing::Test {
 protected:
  HeaderLineTest() {
    SetColours(kColourTextSet);
    ResetState();
    browser::InitBrowser();
  }
  ~HeaderLineTest() override {
    browser::InitBrowser();
    ResetState();
  }
  std::string Cols(int row, int first, int last) const {
    return testing::Cells(script_, row, first, last - first + 1);
  }
  console::ScriptedConsole script_;
};

TEST_F(HeaderLineTest, TitleIsCentredOnColumn50BesideTheClubLineAndTheKeyName) {
  ShowHeaderLine(" Main Menu ");
  EXPECT_EQ(Cols(1, 1, 24), "Your club name goes here");
  EXPECT_EQ(Cols(1, 46, 56), " Main Menu ");
  EXPECT_EQ(Cols(1, 25, 45), std::string(21, ' '));
  EXPECT_EQ(Cols(1, 64, 80), " Key: Last Name  ");
  EXPECT_EQ(script_.AttrRuns(1), "1F*80");
}

TEST_F(HeaderLineTest, DrawsTheMainFrame) {
  ShowHeaderLine(" Main Menu ");
  EXPECT_EQ(script_.RowText(2), "\xD5" + std::string(78, '\xCD') + "\xB8");
  EXPECT_EQ(script_.RowText(24), "\xD4" + std::string(78, '\xCD') + "\xBE");
  for (int row = 3; row <= 23; ++row) {
    EXPECT_EQ(Cols(row, 1, 1), "\xB3") << row;
    EXPECT_EQ(Cols(row, 80, 80), "\xB3") << row;
  }
  EXPECT_EQ(script_.AttrRuns(2), "1F*80");
}

TEST_F(HeaderLineTest, NamesTheKeyInForce) {
  const char* names[] = {" Key: Last Name ", " Key: Total Score", " Key: City ", " Key: Class ",
                         " Key : Home Club"};
  for (int key = 1; key <= 5; ++key) {
    // Each key gets a console of its own, so a name left by the key before cannot pass for the new
    // one.
    console::ScriptedConsole script;
    State().key_number = static_cast<std::uint16_t>(key);
    ShowHeaderLine("");
    const std::string name = names[key - 1];
    EXPECT_EQ(script.RowText(1).substr(63, name.size()), name) << key;
  }
  State().key_number = 9;  // no such key: nothing is written there
  ShowHeaderLine("");
  EXPECT_EQ(Cols(1, 64, 80), std::string(17, ' '));
}

TEST_F(HeaderLineTest, FilterMarkerCoversTheTitleWhileFiltering) {
  browser::SetBrowserFilter([](Fileblock*, int, RecordRef, const std::string&) { return true; });
  // The marker takes columns 42 to 57 and the title 46 to 56, so the marker, which is written
  // later, hides the whole title.
  ShowHeaderLine(" Main Menu ");
  EXPECT_EQ(Cols(1, 42, 57), "\xAE    Filter    \xAF");
  browser::ClearBrowserFilter();
  // With the filter gone the title is back; columns 42 to 45 and column 57 are blank around its
  // eleven characters.
  ShowHeaderLine(" Main Menu ");
  EXPECT_EQ(Cols(1, 42, 57), "     Main Menu  ");
}

TEST_F(HeaderLineTest, ALongTitleIsCutAndWhatFallsBeyondColumn80IsDropped) {
  State().key_number = 0;  // leave column 64 on to the title
  std::string title;
  for (int i = 0; i < 100; ++i) title += static_cast<char>('0' + i % 10);
  ShowHeaderLine(title);
  // 80 characters centred on 50 start at column 11; the last ten fall off the line.
  EXPECT_EQ(Cols(1, 1, 10), "Your club ");
  // Columns 11 to 80 are 70 cells, hence the first 70 of the 100 characters.
  EXPECT_EQ(Cols(1, 11, 80), title.substr(0, 70));

  ShowHeaderLine("ab");  // an even length: one more character after the centre
  // 50 - 2 / 2 = 49 counts from 0, so the a stands in column 50 and the b in column 51.
  EXPECT_EQ(Cols(1, 49, 52), " ab ");
}

}  // namespace
}  // namespace app
