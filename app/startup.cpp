// Start-up, the main menu, the command loop and the standard commands.
#include "app/startup.h"

#include <archery_version.h>

#include <array>
#include <string>

#include "app/app_state.h"
#include "app/browser_rows.h"
#include "app/change_commands.h"
#include "app/colours.h"
#include "app/dialogue.h"
#include "app/keys_help.h"
#include "app/lookup_commands.h"
#include "app/open_fileblock.h"
#include "app/participant_form.h"
#include "app/printing.h"
#include "app/screen_layout.h"
#include "browser/browse.h"
#include "browser/browser_settings.h"
#include "console/commands.h"
#include "console/console.h"
#include "console/keys.h"
#include "entry/entry_defaults.h"
#include "participant/club_name.h"
#include "participant/club_stations.h"
#include "participant/participant.h"
#include "store/isam.h"
#include "text/cp437.h"

namespace app {

// ---- Main menu ----

namespace {

struct Binding {
  std::uint8_t command;
  console::KeyWord key;
};

constexpr std::array<Binding, 11> kBindings = {{
    {kCommandHelp, console::kKeyF1},
    {kCommandAdd, console::kKeyF2},
    {kCommandDelete, console::kKeyF3},
    {kCommandSearch, console::kKeyF4},
    {kCommandNextKey, console::kKeyF5},
    {kCommandFilter, console::kKeyF6},
    {kCommandPrint, console::kKeyF8},
    {kCommandStatus, console::kKeyF9},
    {kCommandRebuild, console::kKeyF10},
    {kCommandFarRight, console::kKeyEnd},
    {kCommandFarLeft, console::kKeyHome},
}};

// The words of the menu line: first and last column (1-based) and their command.
struct MenuWord {
  int first;
  int last;
  std::uint8_t command;
};

constexpr std::array<MenuWord, 9> kMenuWords = {{
    {3, 8, kCommandAdd},
    {10, 15, kCommandDelete},
    {17, 23, kCommandSearch},
    {25, 30, kCommandNextKey},
    {32, 40, kCommandFilter},
    {42, 49, kCommandPrint},
    {51, 57, kCommandStatus},
    {59, 69, kCommandRebuild},
    {71, 78, kCommandQuit},
}};

}  // namespace

bool BindMainMenuKeys() {
  bool all = true;
  for (const Binding& b : kBindings) all = console::BindBrowserKeys(b.command, 1, b.key) && all;
  return all;
}

void MessageLineClick(int column, int row, std::uint8_t& command) {
  if (OnHelpMention(column, row)) {
    command = kCommandHelp;
    return;
  }
  if (row != kMessageRow) return;
  for (const MenuWord& word : kMenuWords) {
    if (column >= word.first && column <= word.last) {
      command = word.command;
      return;
    }
  }
}

// ---- Command loop ----

namespace {

constexpr std::string_view kWholeIndexLow = "";
constexpr std::string_view kWholeIndexHigh = "\xFF";

// Browse's variables that the loop keeps from one pass to the next.
struct MainList {
  std::int16_t current_row = 0;
  std::uint16_t offset = 0;
  std::uint16_t record_length = participant::kParticipantSize;
};

void Run(const std::function<void()>& command) {
  if (command) command();
}

// With nothing to show the Browser paints nothing: the rows of the window before (the
// participant just deleted) would stay under the notice or question.
void ClearListRows(MainList& list) {
  browser::BrowserRow none;
  for (int row = 1; row <= kListRows; ++row) {
    PaintBrowserRow(none, State().key_number, row, kFirstListRow, false, list.offset);
  }
}

std::int16_t BrowseMainList(MainList& list) {
  AppState& state = State();
  state.browser_command = 0;
  const std::int16_t result = browser::Browse(
      Club().fileblock, false, state.key_number, kWholeIndexLow, kWholeIndexHigh, kFirstListRow,
      kListRows, list.current_row, list.offset, state.current_record.Bytes(), list.record_length,
      state.current_ref, state.current_key, state.browser_command, {}, BuildBrowserRow,
      PaintBrowserRow);
  ShowMessageLine("");
  return result;
}

// Carries out the command the Browser returned; false when the program must end.
bool Dispatch(const MainMenuCommands& commands, MainList& list) {
  AppState& state = State();
  switch (state.browser_command) {
    case kCommandModify: Run(commands.modify); break;
    case kCommandAdd:
      Run(commands.add);
      list.current_row = 0;
      break;
    case kCommandDelete: Run(commands.remove); break;
    case kCommandSearch: Run(commands.search); break;
    case kCommandNextKey: Run(commands.next_key); break;
    case kCommandFilter:
      Run(commands.filter);
      list.current_row = 0;
      break;
    case kCommandPrint: Run(commands.print); break;
    case kCommandStatus: Run(commands.status); break;
    case kCommandRebuild: return RebuildCommand();
    case kCommandHelp: ShowKeysHelp(HelpScreen::kMainList); break;
    case kCommandQuit:
      if (!AskYesNo("Quit program?", 'N')) state.browser_command = 0;
      break;
    default: break;
  }
  return true;
}

}  // namespace

LoopEnd RunCommandLoop(const MainMenuCommands& commands) {
  MainList list;
  AppState& state = State();
  do {
    ResetRowCache();
    ShowHeaderLine(" Main Menu ");
    ShowHelpMention();
    ShowMessageLine(kMenuLine);
    const std::int16_t result = BrowseMainList(list);
    if (result == browser::kBrowseEmpty) {
      ClearListRows(list);
      if (browser::BrowserFiltering()) {
        ShowNotice("No records found matching current filter. Filtering disabled.", true, true);
        if (commands.filtering_off) {
          commands.filtering_off();
        } else {
          browser::ClearBrowserFilter();
        }
      } else {
        state.browser_command =
            AskYesNo("There are no records. Add one?", 'Y') ? kCommandAdd : kCommandQuit;
      }
    } else if (result == browser::kBrowseFailed && IsamErrorKind() == store::ErrorKind::kTryAgain &&
               AskYesNo("The file is presently in use. Try again?", 'Y')) {
      // Shared operation: another station holds the files (a rebuild, say) for longer
      // than the Browser's retries last. The window is built again when the operator asks.
      state.browser_command = 0;
      continue;
    } else if (result == browser::kBrowseFailed) {
      const int error = IsamError;
      ShowTimedMessage("Disk error, aborting.", 2000);
      ShowIsamError(error);
      return LoopEnd::kAbort;
    }
    if (!Dispatch(commands, list)) return LoopEnd::kAbort;
  } while (state.browser_command != kCommandQuit);
  return LoopEnd::kQuit;
}

// ---- The standard commands ----

MainMenuCommands StandardCommands() {
  MainMenuCommands commands;
  commands.add = [] { AddParticipant(Club().fileblock); };
  commands.modify = [] { ModifyParticipant(Club().fileblock); };
  commands.remove = [] { DeleteParticipant(Club().fileblock); };
  commands.search = [] { SearchParticipant(Club().fileblock); };
  commands.next_key = [] { NextKeyOrder(); };
  commands.filter = [] { FilterCommand(); };
  commands.status = [] { ShowStatus(Club().fileblock); };
  commands.filtering_off = [] { SetFiltering(false); };
  commands.print = [] {
    FilePrinter printer;  // PRN in the club's folder
    PrintMenu(Club().fileblock, printer);
  };
  return commands;
}

// ---- Start-up ----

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

// The club's name beside its files; a file that cannot serve is told once the screen
// is set up, and the program's own texts stand.
participant::ClubName TakeClubName(const ProgramSetup& setup) {
  participant::ClubName name = participant::ReadClubName(participant::ClubFolder(setup.fileblock_name));
  if (name.outcome == participant::ClubName::Outcome::kSet) State().club_name = name.cp437;
  return name;
}

// The title stays until its time is up or a key is pressed; the key only ends it (an
// operator who knows the program need not wait, and nothing behind it takes the key).
void ShowBannerFor(int milliseconds) {
  console::SetCursorShape(kHiddenCursor);
  ShowBanner();
  if (console::PauseUntilKey(milliseconds)) console::ReadKeyCode();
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

}  // namespace

void FinishRun() {
  StopRecordStore();  // closes the fileblock when it is still open
  Club().fileblock = nullptr;
  Club().lock.Release();
}

void ShowBanner() {
  const std::string& club = State().club_name;
  console::FillBox(1, 1, 25, 80, 0x01, 0xB1);
  console::DrawBox(8, 5, 8, 35, 0x10, 0x10, 0);
  console::PutText(club.empty() ? "Your Club Name" : std::string_view(club), 9, 6, 0x9F);
  console::PutText("(Scores Database)", 11, 15, 0x1F);
  console::PutText("For All Club & Competition Shoots", 13, 6, 0x1F);
  console::PutText(std::string("Version ") + kArcheryVersion, 15, 17, 0x1F);
}

int RunProgram(const ProgramSetup& setup) {
  InitialiseComponents(setup);
  const participant::ClubName club_name = TakeClubName(setup);
  ShowBannerFor(kBannerMs);
  ChooseColours();
  DefineParticipantForm();
  const std::uint8_t text_colour = console::TextAttr();
  console::SetTextAttr(NormalColour());
  console::SetCtrlBreakCheck(false);
  console::ClearScreen();
  ShowListFromTheStart();
  ShowHeaderLine(" Initializing ");
  if (club_name.outcome == participant::ClubName::Outcome::kBad) {
    ShowNotice(text::Utf8ToScreen(club_name.error), true, true);
  }

  // club.conf's stations = shared: a networked store, the fileblock opened shared.
  const participant::StationsSetting stations = participant::ReadStations(participant::ClubFolder(setup.fileblock_name));
  if (!stations.error.empty() && stations.error != club_name.error) ShowNotice(text::Utf8ToScreen(stations.error), true, true);
  StartRecordStore(stations.mode == participant::StationsMode::kShared ? 1 : 0, kHeapToLeave, 0);
  if (!IsamSuccess) {
    ShowIsamError(IsamError);
    return 0;
  }
  participant::CheckReplaysWithParticipantKeys();
  State().save_mode_flag = AskYesNo("Should the files be handled using Save mode?", 'N');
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
