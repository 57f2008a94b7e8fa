// Fuzz harness: key scripts through the whole program, the Browser and the main menu
// with every command behind it, on a small fileblock of participants in memory, in
// Save mode or not; the script ends with keys that quit from wherever it stands.
//
// Besides the sanitizers' findings: the program must end when the script has run out
// (the scripted console stops the run as a finding otherwise), and afterwards the
// fileblock must pass the store's verifier and the participant rules of
// `archery-tool check`: every participant with exactly its five keys, and only values
// the form could have stored.
//
// Input: a byte choosing Save mode (bit 0), then the key script (key_script.h).
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/startup.h"
#include "browser/browser_settings.h"
#include "console/commands.h"
#include "console/keys.h"
#include "console/scripted_console.h"
#include "entry/entry_defaults.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/key_script.h"
#include "participant/participant.h"
#include "participant/participant_fields.h"
#include "participant/participant_store.h"
#include "testing/fault_files.h"
#include "store/internal/page_pool.h"
#include "store/isam.h"
#include "store/verifier.h"
#include "tool/participant_check.h"

namespace {

struct Entrant {
  const char* last;
  const char* first;
  const char* city;
  uint8_t category, bow_class;
  int16_t score;
};

constexpr Entrant kClub[] = {
    {"SMITH", "JOHN", "KINGSTON", 3, 1, 400}, {"ADAMS", "MARY", "OTTAWA", 2, 0, 350},
    {"BROWN", "ED", "KINGSTON", 0, 3, 120},   {"LEE", "KIM", "", 1, 2, 0},
    {"O NEIL", "PAT", "PERTH", 3, 3, 500},
};

// The club's files as MakeClub leaves them: made once, laid into each run's in-memory
// files, so that a run does not pay for creating and filling the fileblock.
struct ClubFile {
  std::string name;
  std::vector<uint8_t> bytes;
  uint32_t mode;
};

void MakeClub();

const std::vector<ClubFile>& ClubFiles() {
  static const std::vector<ClubFile> club = [] {
    store::ScopedFaultFiles files;
    MakeClub();
    std::vector<ClubFile> out;
    for (const std::string& name : files->Names()) {
      out.push_back({name, files->Contents(name), files->Mode(name)});
    }
    return out;
  }();
  return club;
}

void LayClub(store::FaultFiles& files) {
  for (const ClubFile& file : ClubFiles()) {
    files.SetContents(file.name, file.bytes);
    files.SetMode(file.name, file.mode);
  }
}

void MakeClub() {
  StartRecordStore(0, 10000, 0);
  participant::CreateParticipantFileblock();
  Fileblock* fb = nullptr;
  FileblockOpen(fb, participant::kParticipantFileblock, false, false, false, false);
  if (!IsamSuccess) fuzz::Finding("the club's fileblock does not open");
  for (const Entrant& e : kClub) {
    participant::ParticipantRecord r;
    r.SetLastName(e.last);
    r.SetFirstName(e.first);
    r.SetCity(e.city);
    r.SetCategory(e.category);
    r.SetClass(e.bow_class);
    r.SetScore(1, e.score);
    r.SetTotalScore(e.score);
    r.SetTotalText(participant::TotalText(e.score));
    participant::InsertParticipant(fb, r, participant::KeysOf(r), participant::PlainStep);
  }
  FileblockClose(fb);
  StopRecordStore();
}

// Keys that end the program from any screen. Esc and Y quit from the list, and leave a
// form (Y ignoring its changes); E leaves the print menu and A its sub-menus (which have
// no way out but a list); Esc, N and Y go from "There are no records. Add one?" to the
// quit question. Each key comes a moment after the last, as questions throw away the
// keys typed ahead (a timed message may swallow a few rounds: there are many). A program
// still running after all of them makes the scripted console stop the run: it did not
// end. A round is made only when the script has run out of the ones before, as most
// runs end within the first few.
void AddQuitRounds(console::ScriptedConsole& script) {
  script.MoreSteps([&script, rounds = 0]() mutable {
    if (rounds == 150) return false;
    ++rounds;
    const console::KeyWord esc = console::kKeyEsc;
    const auto key = [](char c) { return static_cast<console::KeyWord>(c); };
    for (const console::KeyWord k : {esc, key('y'), esc, key('y'), key('e'), key('a'), esc, key('y'), esc,
                                     key('n'), key('y')}) {
      script.Wait(30);
      script.Key(k);
    }
    return true;
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Printed lists go to PRN in the working directory: a folder of the harness's own.
  static const bool in_folder = [] {
    char folder[] = "/tmp/archery-browser-fuzz-XXXXXX";
    return mkdtemp(folder) != nullptr && chdir(folder) == 0;
  }();
  if (!in_folder) fuzz::Finding("no working folder");
  unlink("PRN");
  // A pool of 64 buffers, as on a small machine: pages are written back often, and each
  // run does not build (and the sanitizer poison) one of the full size.
  store::SetFreeMemoryForTesting(app::kHeapToLeave + 64 * static_cast<int64_t>(store::kBufferBytes));

  fuzz::FuzzInput in(data, size);
  ClubFiles();  // made under files of its own, before this run's
  store::ScopedFaultFiles files;
  LayClub(*files);
  console::BrowserCommands() = console::BuiltInBrowserCommands();
  browser::InitBrowser();
  entry::ResetEntryDefaults();
  {
    console::ScriptedConsole script;
    const bool save_mode = (in.Byte() & 1) != 0;
    // The answer to the Save-mode question, a moment after it is asked (the banner's
    // pause comes first, and the question throws away what was typed before it).
    script.Then([] {});
    script.Wait(30);
    script.Key(save_mode ? 'y' : 'n');
    fuzz::AddKeys(in, script, 600);
    AddQuitRounds(script);
    app::ProgramSetup setup;
    setup.commands = app::StandardCommands();
    app::RunProgram(setup);
  }

  StartRecordStore(0, 10000, 0);
  const store::VerifyReport report = store::VerifyFileblock(participant::kParticipantFileblock);
  if (!report.clean()) {
    fuzz::Finding(("the fileblock fails the verifier: " + (report.findings.empty() ? std::string("not opened")
                                                                                  : report.findings[0]))
                      .c_str());
  }
  Fileblock* fb = nullptr;
  FileblockOpen(fb, participant::kParticipantFileblock, false, false, false, false);
  if (!IsamSuccess) fuzz::Finding("the fileblock does not open after the program");
  const std::vector<std::string> findings = tool::CheckParticipants(fb);
  if (!findings.empty()) fuzz::Finding(("check finds: " + findings[0]).c_str());
  FileblockClose(fb);
  StopRecordStore();
  console::BrowserCommands() = console::BuiltInBrowserCommands();
  browser::InitBrowser();
  entry::ResetEntryDefaults();
  return 0;
}
