// browser-demo: the Browser on a real terminal, over a sample fileblock of 120
// participants made in a temporary directory (removed at the end). Cursor keys, PgUp,
// PgDn, Home, End, Left, Right and the mouse move through the list; Enter (or a click on
// the cursor row) shows the participant on the message line; F5 switches between the
// name and the city order; Esc ends the demo.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "browser/browse.h"
#include "browser/browser_settings.h"
#include "console/commands.h"
#include "console/console.h"
#include "console/terminal.h"
#include "store/isam.h"

namespace {

// Record layout, 48 bytes:
//   OFFSET SIZE FIELD
//   0      4    DeletedLink (0)
//   4      23   name "LAST, FIRST", string[22]   index 1, no duplicates
//   27     16   city, string[15]                 index 2, duplicates
//   43     2    score, 16-bit little-endian
constexpr int32_t kRecordLength = 48;
// 12 last names times 10 first names, so each pair comes up once and in ascending order. Index 1
// takes no duplicates, and a larger count would index past the end of kLast.
constexpr int kParticipants = 120;
// The command F5 makes Browse return with. It has to differ from 2 and 3, which main tests for
// selecting and ending.
constexpr std::uint8_t kNextOrder = 33;
constexpr std::uint8_t kText = 0x07;
constexpr std::uint8_t kCursor = 0x70;
constexpr std::uint8_t kFrame = 0x1F;
constexpr const char* kLast[] = {"ADAMS", "BAKER",  "CLARK", "DAVIS", "EVANS", "FISHER",
                                 "GREEN", "HARRIS", "IRWIN", "JONES", "KING",  "LEWIS"};
constexpr const char* kFirst[] = {"ANNA", "BEN", "CARL",  "DORA", "ERIC",
                                  "FAY",  "GUS", "HELEN", "IAN",  "JOY"};
constexpr const char* kCities[] = {"BELLEVILLE", "BROCKVILLE", "CORNWALL", "KINGSTON",
                                   "NAPANEE",    "OTTAWA",     "PERTH"};

// The byte at `at` is the length and the text follows it: for "KING, BEN" at 4, r[4] is 9 and the
// text is bytes 5 to 13.
std::string Field(std::span<const std::uint8_t> r, std::size_t at) {
  return std::string(reinterpret_cast<const char*>(r.data()) + at + 1, r[at]);
}

// The length isn't checked, so the caller must keep s within its field. The longest sample values,
// "HARRIS, HELEN" with 13 characters and "BELLEVILLE" with 10, fit in 22 and 15.
void PutField(std::vector<std::uint8_t>& r, std::size_t at, const std::string& s) {
  r[at] = static_cast<std::uint8_t>(s.size());
  std::copy(s.begin(), s.end(), r.begin() + static_cast<std::ptrdiff_t>(at) + 1);
}

// Low byte first: 396 is stored as 140 and 1, and 140 + 256 gives it back.
int Score(std::span<const std::uint8_t> r) { return r[43] | (r[44] << 8); }

// Used both to enter a record in an index and to find it again after F5, so both build the key in
// the same way.
std::string Key(std::span<const std::uint8_t> r, int key_number) {
  return key_number == 1 ? Field(r, 4) : Field(r, 27);
}

// Cuts as well as pads. The exact width makes each new text cover what was painted there before.
std::string Fit(std::string s, std::size_t width) {
  s.resize(width, ' ');
  return s;
}

// The columns are 24, 14 and 5 characters wide, 43 in all. The remainder keeps the score to five
// digits, which fit in the buffer with the closing zero.
std::string RowText(std::span<const std::uint8_t> r) {
  char score[8];
  std::snprintf(score, sizeof score, "%5d", Score(r) % 100000);
  return Fit(Field(r, 4), 24) + Fit(Field(r, 27), 14) + score;
}

// Each record goes in before its two index entries, because they need the ref that RecordInsert
// gives. The fileblock is closed again here, and main opens it anew for browsing.
bool MakeSample(const std::string& name) {
  // The key lengths are those of the name and city strings. Seven cities for 120 participants mean
  // index 2 must allow duplicates.
  const KeyDefinition keys[] = {{22, false}, {15, true}};
  FileblockCreate(name, kRecordLength, 2, keys);
  if (!IsamSuccess) return false;
  Fileblock* fb = nullptr;
  FileblockOpen(fb, name, false, false, false, false);
  if (!IsamSuccess) return false;
  for (int n = 0; n < kParticipants; ++n) {
    std::vector<std::uint8_t> r(kRecordLength, 0);
    // For n = 57 this gives "FISHER, HELEN", then BROCKVILLE (57 % 7 = 1) and a score of 100 +
    // 2109 % 300 = 109.
    PutField(r, 4, std::string(kLast[n / 10]) + ", " + kFirst[n % 10]);
    PutField(r, 27, kCities[n % 7]);
    const int score = 100 + (n * 37) % 300;
    r[43] = static_cast<std::uint8_t>(score & 0xFF);
    r[44] = static_cast<std::uint8_t>(score >> 8);
    RecordRef ref = 0;
    RecordInsert(fb, ref, r);
    IndexInsert(fb, 1, ref, Key(r, 1));
    IndexInsert(fb, 2, ref, Key(r, 2));
    if (!IsamSuccess) break;
  }
  // Kept before the close, so that a failed insert still counts when the close itself succeeds.
  const bool ok = IsamSuccess;
  FileblockClose(fb);
  return ok && IsamSuccess;
}

void ShowMessage(const std::string& text) { console::PutText(Fit(" " + text, 80), 25, 1, kCursor); }

// Clears everything, the list rows included, so a call to Browse must follow to paint them again.
// The list has screen rows 4 to 23, between the heading on row 3 and the frame's bottom edge on
// row 24.
void DrawScreen(int key_number) {
  console::SetTextAttr(kText);
  console::ClearScreen();
  console::PutText(
      Fit(" Browser demo", 64) + (key_number == 1 ? "Key: Name       " : "Key: City       "), 1, 1,
      kFrame);
  console::DrawFrame(1, 2, 80, 24, kFrame, kFrame, "");
  console::PutText(Fit("Name                    City            Score", 78), 3, 2, 0x0F);
  ShowMessage("Enter shows  F5 name/city order  Esc ends");
}

}  // namespace

int main() {
  std::string dir = (std::filesystem::temp_directory_path() / "browser-demo-XXXXXX").string();
  // mkdtemp writes the name it chose over the X's in dir itself, so the paths built from dir must
  // come after this call.
  if (mkdtemp(dir.data()) == nullptr) {
    std::perror("browser-demo: no temporary directory");
    return 1;
  }
  const std::string name = dir + "/Demo";
  int status = 0;
  StartRecordStore(0, 10000, 0);
  Fileblock* fb = nullptr;
  if (MakeSample(name)) FileblockOpen(fb, name, false, false, false, false);
  // Covers a failed sample as well as a failed opening, since fb stays null when MakeSample
  // returns false.
  if (fb == nullptr) {
    std::fprintf(stderr, "browser-demo: the sample fileblock failed (IsamError %d)\n", IsamError);
    status = 1;
  } else {
    console::TerminalConsole terminal;
    // Ended by a signal: the files go all the same.
    console::TerminalConsole::SetShutdownProc([&](int) {
      FileblockClose(fb);
      StopRecordStore();
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    });
    browser::InitBrowser();
    browser::EnableBrowserMouse();
    browser::BrowserSettings& settings = browser::Settings();
    settings.scroll_step = 1;
    settings.scroll_bar_auto = false;  // the bar on the frame's right edge, inside it
    settings.scroll_bar_top = 4;
    settings.scroll_bar_length = 18;
    console::BindBrowserKeys(kNextOrder, 1, console::kKeyF5);

    int key_number = 1;
    std::int16_t current_row = 0;
    std::uint16_t offset = 0;
    std::vector<std::uint8_t> record(kRecordLength, 0);
    std::uint16_t record_length = 0;
    RecordRef ref = 0;
    std::string key;
    std::uint8_t command = 0;
    // For a locked row the record buffer doesn't hold that row's record, so its text must not be
    // built from it.
    const browser::RowBuildProc build = [](browser::BrowserRow& row, int, std::span<std::uint8_t> r,
                                           std::uint16_t) {
      row.text = row.ref == browser::LockedRef ? "** locked **" : RowText(r);
    };
    const browser::RowPaintProc paint = [](browser::BrowserRow& row, int, int n, int first,
                                           bool highlighted, std::uint16_t& off) {
      // off is a reference, so the limit is handed back to the Browser: moving further right
      // doesn't pile up steps that Left would have to undo first.
      if (off > 20) off = 20;
      // substr throws when it starts beyond the end. "** locked **" has 12 characters, so an
      // offset of 15 has to give an empty row.
      const std::string text = row.text.size() > off ? row.text.substr(off) : "";
      console::PutText(Fit(text, 78), first + n - 1, 2, highlighted ? kCursor : kText);
    };
    DrawScreen(key_number);
    for (;;) {
      command = 0;
      // The bounds "" and "\xFF" take in the whole index. Row, offset, ref and key live outside
      // the loop, so the list goes on from where the last call left it.
      const std::int16_t result =
          browser::Browse(fb, false, key_number, "", "\xFF", 4, 20, current_row, offset, record,
                          record_length, ref, key, command, nullptr, build, paint);
      if (result != browser::kBrowseCommand) {
        ShowMessage(result == browser::kBrowseEmpty
                        ? "Nothing to show. Press any key..."
                        : "IsamError " + std::to_string(IsamError) + ". Press any key...");
        console::ReadKeyCode();
        break;
      }
      if (command == 3) break;
      if (command == 2) {
        ShowMessage("Selected: " + Field(record, 4) + " of " + Field(record, 27) + ", score " +
                    std::to_string(Score(record)));
      } else if (command == kNextOrder) {
        // Swaps 1 and 2.
        key_number = 3 - key_number;
        // ref stays and the key is taken from the same record, so the cursor keeps its
        // participant: "FISHER, HELEN" is looked up as "BROCKVILLE", with ref telling it from the
        // others in that city.
        key = Key(record, key_number);
        DrawScreen(key_number);
      }
    }
    FileblockClose(fb);
  }
  StopRecordStore();
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return status;
}
