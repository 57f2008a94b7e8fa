// Fuzz harness: key scripts through the entry-screen engine, on a screen with a field
// of every kind (pictures of each kind of position, one scrolled in a narrower window,
// a mask, a converted field, a choice, a yes/no, ranged and unranged numbers, a
// protected one), in each wrap mode, run until it ends (Esc once the script is out).
//
// Besides the sanitizers' findings: a screen that ends with Done must hold in every
// ranged number a value of its range, in the choice a value of its table, and in the
// yes/no a 0 or 1; no variable may be longer than its field allows.
//
// Input: the wrap mode (byte % 3), the first field (byte), then the key script
// (key_script.h).
#include <cstdint>
#include <string>

#include "console/commands.h"
#include "console/scripted_console.h"
#include "entry/define_field.h"
#include "entry/entry_command.h"
#include "entry/entry_defaults.h"
#include "entry/entry_field.h"
#include "entry/entry_screen.h"
#include "entry/run_entry_screen.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/key_script.h"

namespace {

constexpr int kChoices = 4;
constexpr const char* kChoiceNames[kChoices] = {"RED  ", "GREEN", "BLUE ", "WHITE"};

void StepChoice(std::uint8_t* value, std::uint16_t, int step, std::string& text) {
  int v = *value % kChoices;
  v = (v + kChoices + (step > 0 ? 1 : step < 0 ? -1 : 0)) % kChoices;
  *value = static_cast<std::uint8_t>(v);
  text = kChoiceNames[v];
}

void CopyTrimmed(entry::EntryField& field, bool to_variable) {
  std::string** var = std::get_if<std::string*>(&field.variable);
  if (var == nullptr || *var == nullptr) return;
  if (to_variable) {
    std::string text = field.edit_text;
    while (!text.empty() && (text.back() == ' ' || text.back() == '-')) text.pop_back();
    **var = text;
  } else {
    field.edit_text = **var;
    field.edit_text.resize(field.picture.size(), ' ');
  }
}

struct Values {
  std::string name, free_text, scrolled, postal;
  std::uint8_t colour = 0;
  std::uint8_t yes = 0;
  std::int16_t score = 0, any = 0, fixed = 7;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput in(data, size);
  entry::ResetEntryDefaults();
  console::EntryCommands() = console::BuiltInEntryCommands();
  console::ScriptedConsole script;
  script.SetExhaustedKey(console::kKeyEsc);

  entry::EntryScreen screen;
  entry::EntryScreenInit(screen);
  entry::EntryScreenWindow(screen, 5, 6, 78, 20, 0, 0x4E, 0x1F);
  entry::EntryEdgeMode(screen, static_cast<std::uint8_t>(in.Byte() % 3));
  screen.error_proc = [](entry::EntryScreen&, std::uint8_t, std::string_view) {};
  Values v;
  entry::DefinePictureField(screen, "Name", 1, 2, "AAAAAAAAAAAAAAAAAAAA", 1, 16, 15, 0, nullptr, &v.name);
  entry::DefinePictureField(screen, "Any", 2, 2, "!!!!!!!!!!XXXXX#####", 2, 16, 0, 1, nullptr, &v.free_text);
  entry::DefinePictureField(screen, "Scroll", 3, 2, "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX", 3, 16, 10, 2,
                            nullptr, &v.scrolled);
  entry::DefineConvertedField(
      screen, "Postal", 4, 2, "A9A-9A9", 4, 16, 10, 3,
      [](const entry::EntryField& field, std::uint8_t& code, std::string& message) {
        return entry::CheckEntryMask("A9A-A9A", field, code, message);
      },
      CopyTrimmed, 0, 0, &v.postal);
  entry::DefineChoiceField(screen, "Colour", 5, 2, "XXXXX", 5, 16, 4, 1, StepChoice, &v.colour);
  entry::DefineBooleanField(screen, "Yes", 6, 2, "", 6, 16, 5, &v.yes);
  entry::DefineNumberField(screen, "Score", 7, 2, "999", 7, 16, 6, 0, 500, &v.score);
  entry::DefineNumberField(screen, "Any number", 8, 2, "#####", 8, 16, 7, 0, 0, &v.any);
  entry::EntryProtectFields(true);
  entry::DefineNumberField(screen, "Fixed", 9, 2, "9999", 9, 16, 8, 0, 2000, &v.fixed);
  entry::EntryProtectFields(false);

  const std::uint16_t start = in.Byte() % 10;
  fuzz::AddKeys(in, script, 4096);
  std::uint8_t result = 0;
  for (int runs = 0; runs < 64; ++runs) {
    result = entry::RunEntryScreen(screen, runs == 0 ? start : screen.current_index, false);
    if (result == entry::kDone || result == entry::kAbort || result == 0) break;
  }
  if (result == entry::kDone) {
    if (v.score < 0 || v.score > 500) fuzz::Finding("a score outside its range was stored");
    if (v.colour >= kChoices) fuzz::Finding("a choice outside its table was stored");
    if (v.yes > 1) fuzz::Finding("a yes/no other than 0 or 1 was stored");
  }
  if (v.name.size() > 20 || v.free_text.size() > 20 || v.scrolled.size() > 40 || v.postal.size() > 10) {
    fuzz::Finding("a variable longer than its field");
  }
  entry::ResetEntryDefaults();
  return 0;
}
