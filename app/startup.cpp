#include "app/startup.h"

#include "app/app_state.h"
#include "app/browser_rows.h"
#include "app/colours.h"
#include "app/dialogue.h"
#include "app/header_line.h"
#include "app/main_menu.h"
#include "app/open_fileblock.h"
#include "app/participant_form.h"
#include "browser/browse.h"
#include "browser/browser_settings.h"
#include "console/commands.h"
#include "console/console.h"
#include "entry/entry_defaults.h"
#include "store/isam.h"

namespace app {
namespace {

constexpr std::uint16_t kHiddenCursor = 0x2000;
constexpr int kAbortMs = 2000;
constexpr std::uint8_t kScrollBarTop = 4;
constexpr std::uint8_t kScrollBarLength = 18;
constexpr std::uint16_t kPointerScreenMask = 0x0000;
constexpr std::uint16_t kPointerCursorMask = 0x7004;

// Every component back to its start values: the program may run more than once in
// one process.
void InitialiseComponents(const ProgramSetup& setup) {
  entry::ResetEntryDefaults();
  console::BrowserCommands() = console::BuiltInBrowserCommands();
  browser::InitBrowser();
  ResetState();
  ResetRowCache();
  Club().name = setup.fileblock_name;
  Club().fileblock = nullptr;
}

void ShowBannerFor(int milliseconds) {
  console::SetCursorShape(kHiddenCursor);
  ShowBanner();
  console::Pause(milliseconds);
  console::ClearScreen();
  console::SetCursorShape(console::StartCursorShape());
}

// The Browser and the entry screens as the main list wants them.
void SetUpBrowser() {
  BindMainMenuKeys();
  browser::BrowserSettings& settings = browser::Settings();
  settings.click_proc = MessageLineClick;
  if (console::MousePresent()) {
    browser::EnableBrowserMouse();
    entry::EnableEntryMouse();
    settings.scroll_bar_auto = false;
    settings.scroll_bar_top = kScrollBarTop;
    settings.scroll_bar_length = kScrollBarLength;
    console::SetTextPointer(kPointerScreenMask, kPointerCursorMask);
  }
  settings.scroll_step = 1;
  if (NetworkInUse()) settings.read_locking = true;
}

// Ends a run: whatever is still open is closed as at the end of a process, and the
// club's files are given free.
void FinishRun() {
  StopRecordStore();
  Club().fileblock = nullptr;
  Club().lock.Release();
}

}  // namespace

void ShowBanner() {
  console::FillBox(1, 1, 25, 80, 0x01, 0xB1);
  console::DrawBox(8, 5, 8, 35, 0x10, 0x10, 0);
  console::PutText("Your Club Name", 9, 6, 0x9F);
  console::PutText("(Scores Database)", 11, 15, 0x1F);
  console::PutText("For All Club & Competition Shoots", 13, 6, 0x1F);
  console::PutText("Version 1.01", 15, 17, 0x1F);
}

int RunProgram(const ProgramSetup& setup) {
  InitialiseComponents(setup);
  ShowBannerFor(kBannerMs);
  ChooseColours();
  DefineParticipantForm();
  const std::uint8_t text_colour = console::TextAttr();
  console::SetTextAttr(NormalColour());
  console::SetCtrlBreakCheck(false);
  console::ClearScreen();
  AppState& state = State();
  state.current_ref = 0;
  state.key_number = club::kKeyLastName;
  state.current_key.clear();
  ShowHeaderLine(" Initializing ");

  StartRecordStore(0, kHeapToLeave, 0);
  if (!IsamSuccess) {
    ShowIsamError(IsamError);
    return 0;
  }
  state.save_mode_flag = AskYesNo("Should the files be handled using Save mode?", 'N');
  browser::Settings().idle_proc = browser::WaitKeyOrChange;
  if (!OpenParticipantFileblock()) {
    ShowTimedMessage("Files could not be opened. Program aborting.", kAbortMs);
    FinishRun();
    return 0;
  }
  SetAutoRepositionForAllKeys(Club().fileblock);
  SetUpBrowser();

  if (RunCommandLoop(setup.commands) == LoopEnd::kQuit) {
    FileblockClose(Club().fileblock);
    if (!IsamSuccess) ShowTimedMessage("Data may be corrupt.", kAbortMs);
    FinishRun();
    console::SetTextAttr(text_colour);
    console::ClearScreen();
    return 0;
  }
  FinishRun();
  return 0;
}

}  // namespace app
