// The participant form: its definition, the procedures the entry engine calls back, and
// the edit, show and window operations.
#include "app/participant_form.h"

#include <algorithm>
#include <array>
#include <span>

#include "app/colours.h"
#include "app/dialogue.h"
#include "app/keys_help.h"
#include "app/lookup_commands.h"
#include "app/screen_layout.h"
#include "console/console.h"
#include "entry/define_field.h"
#include "entry/entry_command.h"
#include "entry/entry_defaults.h"
#include "entry/entry_draw.h"
#include "entry/entry_field.h"
#include "entry/run_entry_screen.h"
#include "participant/participant_fields.h"
#include "text/entry_errors.h"
#include "text/text_fit.h"

namespace app {
namespace {

// What the fields edit: the record's fields in the types the engine binds. Loaded
// from the record when the form is entered, stored into it when the form is left.
struct FormValues {
  std::string last_name, first_name, address, city, province, postal_code, telephone;
  std::string home_club, company;
  std::uint8_t category = 0;
  std::uint8_t bow_class = 0;
  // A byte of 0 or 1 and not a bool, because the yes/no field is bound to a byte; Load and Store
  // convert.
  std::uint8_t sponsored = 0;
  // Counted from 0, while the record counts rounds from 1: round 1 is scores[0] and round 4 is
  // scores[3].
  std::array<std::int16_t, 4> scores{};
  std::int16_t total = 0;

  void Load(const participant::ParticipantRecord& r) {
    last_name = r.LastName();
    first_name = r.FirstName();
    address = r.Address();
    city = r.City();
    province = r.Province();
    postal_code = r.PostalCode();
    telephone = r.Telephone();
    home_club = r.HomeClub();
    company = r.Company();
    category = r.Category();
    bow_class = r.Class();
    sponsored = r.Sponsored() ? 1 : 0;
    for (int round = 1; round <= 4; ++round) scores[round - 1] = r.Score(round);
    total = r.TotalScore();
  }

  // The names' pictures are longer than the record keeps: what the record cannot
  // hold is cut (with checking on, the form refuses such a name before).
  void Store(participant::ParticipantRecord& r) const {
    // Cut first, then trimmed, because the cut can leave a blank at the end. Fourteen letters, a
    // space and two more letters are cut to fifteen characters and stored as the fourteen letters.
    r.SetLastName(text::TrimRight(std::string_view(last_name).substr(0, participant::kNameLength)));
    r.SetFirstName(text::TrimRight(std::string_view(first_name).substr(0, participant::kNameLength)));
    r.SetAddress(address);
    r.SetCity(city);
    r.SetProvince(province);
    r.SetPostalCode(postal_code);
    r.SetTelephone(telephone);
    r.SetHomeClub(home_club);
    r.SetCompany(company);
    r.SetCategory(category);
    r.SetClass(bow_class);
    r.SetSponsored(sponsored != 0);
    for (int round = 1; round <= 4; ++round) r.SetScore(round, scores[round - 1]);
    r.SetTotalScore(total);
  }
};

struct Form {
  entry::EntryScreen screen;
  participant::ParticipantRecord edit_buffer;  // the record being edited, status word included
  FormValues values;
  bool skip_validation = false;  // search and filter patterns: every entry accepted
  bool example = false;          // the same: the choices offer "any" first
};

// The single form, made on first use and kept until the program ends. The checks also reach it
// through here, so they see skip_validation as it is at the moment of the call and the fields need
// defining only once.
Form& TheForm() {
  static Form form;
  return form;
}

// Indexed by field number, so the order must follow the kField constants. The total comes after
// the last entry and has no help, since it cannot be edited.
constexpr std::array<std::string_view, kFieldTotal> kHelp = {
    "Enter Last Name",
    "Enter First Name",
    "Enter Street Address",
    "Enter City",
    "Enter Prov.",
    "Enter Postal Code",
    "Enter Telephone Number",
    "Enter name of Home Club",
    "Use SPACE BAR or + or - Keys to Select  Cadets, Juniors, Ladies or Mens ",
    "Use SPACE BAR, +, -, Keys to Select Barebow, Bowhunter,Limited, Unlimited",
    "Is participant sponsored by a company Y/N",
    "Enter Company name if sponsoring a participant",
    "Enter the first round score",
    "Enter the second round score",
    "Enter the third round score",
    "Enter the fourth round score",
};
// Most terminals send Ctrl+Enter as a plain Enter; Ctrl-J ends the form on every one.
constexpr std::string_view kDoneAbortHint = " <^Enter>/<^J> Done  <Esc> Abort  ";

// ---- Procedures the engine calls ----

void ShowFieldHelp(entry::EntryScreen& screen) { ShowMessageLine(FieldHelpText(screen.current_index)); }

// The total follows the scores whenever one of them is accepted, so a stored total is
// always the sum of the four scores stored beside it.
void UpdateTotal(entry::EntryScreen& screen) {
  // Runs after every field, so fields other than the four scores are passed over. The test relies
  // on the score numbers being consecutive.
  if (screen.current_index < kFieldScore1 || screen.current_index > kFieldScore4) return;
  FormValues& v = TheForm().values;
  int total = 0;
  // Scores of 100, 200, 0 and 0 give 300. The sum is made in int and narrowed only for the field's
  // 16-bit variable.
  for (const std::int16_t score : v.scores) total += score;
  v.total = static_cast<std::int16_t>(total);
  // Drawn explicitly, because the value changed here and not through typing in that field.
  entry::EntryFieldDraw(screen, kFieldTotal);
}

// A code above kErrorOutOfRange gets the notice alone and leaves the screen as it is.
void EntryErrorHandler(entry::EntryScreen&, std::uint8_t code, std::string_view message) {
  ShowNotice(message, true, true);
  if (code <= text::kErrorOutOfRange) {  // the form's definition itself is wrong
    console::UnderlineCursor();
    console::ClearScreen();
  }
}

// Postal code and telephone: stored without what the picture leaves at the end.
void ConvertPictureTail(entry::EntryField& field, bool to_variable) {
  // The variable can be of several types. A field bound to something other than a string, or to no
  // variable, is left unchanged.
  std::string* const* var = std::get_if<std::string*>(&field.variable);
  if (var == nullptr || *var == nullptr) return;
  if (to_variable) {
    **var = participant::TrimPictureTail(field.edit_text);
  } else {
    // The way back: the shortened text is fitted into the picture again, at the field's full
    // width, for editing.
    field.edit_text = participant::PictureTailIntoField(field.picture, field.width, **var);
  }
}

// A mask check that only runs while the form checks its entries.
entry::ValidateProc MaskCheck(std::string_view mask) {
  // The lambda keeps a view and not a copy of the mask, so the characters passed in must outlive
  // the form, as literals do. When checking is off it returns true and leaves code and message
  // alone.
  return [mask](const entry::EntryField& field, std::uint8_t& code, std::string& message) {
    return TheForm().skip_validation || entry::CheckEntryMask(mask, field, code, message);
  };
}

bool TelephoneCheck(const entry::EntryField& field, std::uint8_t& code, std::string& message) {
  return TheForm().skip_validation || participant::TelephoneIsWhole(field.edit_text, code, message);
}

// The names are typed through 20 positions but the record keeps 15 characters.
bool NameFits(const entry::EntryField& field, std::uint8_t& code, std::string& message) {
  if (TheForm().skip_validation) return true;
  const std::string_view text = field.edit_text;
  // Blanks on both sides are not counted, but those inside are. For two blanks, "MARY ANN" and
  // three more blanks, first is 2, the last letter is at 9, and the length is 8. An all-blank
  // field counts as 0 and passes; whether it may stay empty is decided by the required option.
  const std::size_t first = text.find_first_not_of(' ');
  const std::size_t length = first == std::string_view::npos ? 0 : text.find_last_not_of(' ') - first + 1;
  if (length <= participant::kNameLength) return true;
  code = text::kErrorRange;
  message = kNameTooLong;
  return false;
}

}  // namespace

std::string FieldHelpText(std::uint16_t field) {
  // The total's number equals the size of the table, so it gets an empty text here, as any higher
  // number does.
  if (field >= kHelp.size()) return {};
  std::string text(kHelp[field]);
  // The fourth score is the last field that can be edited, so the keys that end the form are shown
  // in front of its help.
  if (field == kFieldScore4) text.insert(0, kDoneAbortHint);
  return text;
}

void StepChoice(std::uint8_t* value, std::uint16_t field, int step, std::string& text) {
  if (value == nullptr || (field != kFieldGender && field != kFieldClass)) return;
  // The values in the order the steps take them: in an example "any" first.
  constexpr std::array<std::uint8_t, 5> kExampleOrder = {kAnyChoice, 0, 1, 2, 3};
  const std::span<const std::uint8_t> order =
      TheForm().example ? std::span<const std::uint8_t>(kExampleOrder)
                        : std::span<const std::uint8_t>(kExampleOrder).subspan(1);
  const int n = static_cast<int>(order.size());
  const auto at = std::find(order.begin(), order.end(), *value);
  if (at == order.end()) {
    // A value of no table (a damaged record): the first or the last of the four.
    if (step > 0) *value = 0;
    if (step < 0) *value = order.back();
  } else if (step != 0) {
    const int i = static_cast<int>(at - order.begin());
    *value = order[static_cast<std::size_t>((i + (step > 0 ? 1 : n - 1)) % n)];
  }
  text = std::string(field == kFieldGender ? participant::CategoryName(*value) : participant::ClassName(*value));
}

// Has to run before the form is shown or edited. Values are cleared first, so the fields are bound
// to defined contents, and the screen is initialised before anything is added to it.
void DefineParticipantForm() {
  Form& f = TheForm();
  participant::ClearParticipant(f.edit_buffer);
  f.values.Load(f.edit_buffer);
  entry::EntryScreen& s = f.screen;
  entry::EntryScreenInit(s);

  entry::EntryPromptColours(FormColour());
  entry::EntryFieldColours(NormalColour());
  entry::EntryActiveColour(HighlightColour());
  entry::EntryControlColour(HighlightColour());
  // This window lies one position inside the frame ShowEntryWindow draws from 4, 5 to 79, 21; the
  // two sets of numbers have to change together.
  entry::EntryScreenWindow(s, 5, 6, 78, 20, 0, FormColour(), HeaderColour());
  entry::EntryDelimiters(s, '[', ']', FormColour(), FormColour());
  entry::EntryBeforeFieldHook(s, ShowFieldHelp);
  entry::EntryAfterFieldHook(s, UpdateTotal);
  entry::EntryErrorHook(s, EntryErrorHandler);
  entry::EntryEdgeMode(s, entry::kWrapAround);
  entry::EntryErrorBeep(s, true);
  entry::EntryClearOnFirstKey(true);
  // F1 in any field shows the form's keys (the engine redraws the field afterwards).
  entry::GlobalEntryDefaults().help_hook = [](std::uint8_t, const void*, std::uint16_t) {
    ShowKeysHelp(HelpScreen::kForm);
  };

  FormValues& v = f.values;
  // Each field is given the address of a member of values, so the engine writes there and not into
  // the record. The record sees the changes only when Store runs.
  entry::DefinePictureField(s, "Last Name", 1, 2, participant::kNamePicture, 1, 16, participant::kNameLength,
                            kFieldLastName, NameFits, &v.last_name);
  entry::DefinePictureField(s, "First Name", 1, 40, participant::kNamePicture, 1, 51, participant::kNameLength,
                            kFieldFirstName, NameFits, &v.first_name);
  entry::DefinePictureField(s, "Address", 3, 2, participant::kAddressPicture, 3, 18, 25, kFieldAddress,
                            MaskCheck(participant::kAddressPicture), &v.address);
  entry::DefinePictureField(s, "City", 3, 45, participant::kCityPicture, 3, 50, 15, kFieldCity,
                            MaskCheck(participant::kCityPicture), &v.city);
  entry::DefinePictureField(s, "Prov.", 5, 2, participant::kProvincePicture, 5, 18, 4, kFieldProvince,
                            MaskCheck(participant::kProvincePicture), &v.province);
  // A converted field, so the variable holds the code without the picture's tail while the screen
  // shows the whole picture.
  entry::DefineConvertedField(s, "PostalCode", 5, 27, participant::kPostalCodePicture, 5, 40, participant::kPostalCodeWidth,
                              kFieldPostalCode, MaskCheck("A9A-A9A"), ConvertPictureTail, 0, 0,
                              &v.postal_code);
  entry::DefineConvertedField(s, "Telephone", 5, 52, participant::kTelephonePicture, 5, 62, participant::kTelephoneWidth,
                              kFieldTelephone, TelephoneCheck, ConvertPictureTail, 0, 0, &v.telephone);
  entry::DefinePictureField(s, "Home Club", 7, 2, participant::kClubPicture, 7, 14, 26, kFieldHomeClub,
                            MaskCheck(participant::kClubPicture), &v.home_club);
  entry::DefineChoiceField(s, "Gender", 9, 2, "XXXXXX", 9, 10, kFieldGender, 1, StepChoice, &v.category);
  entry::DefineChoiceField(s, "Class", 9, 22, "XXXXXXXXX", 9, 28, kFieldClass, 1, StepChoice,
                           &v.bow_class);
  entry::DefineBooleanField(s, "Sponsored", 9, 45, "", 9, 56, kFieldSponsored, &v.sponsored);
  entry::DefinePictureField(s, "Company", 11, 2, participant::kCompanyPicture, 11, 18, 26, kFieldCompany,
                            MaskCheck(participant::kCompanyPicture), &v.company);
  constexpr std::array<std::uint16_t, 4> kScoreColumns = {4, 20, 36, 52};
  // The first turn puts "Score 1" at column 4 with its entry at 13, the last "Score 4" at 52 with
  // its entry at 61. Field number and array element advance together, which UpdateTotal depends
  // on.
  for (std::uint16_t i = 0; i < 4; ++i) {
    const std::string prompt = "Score " + std::to_string(i + 1);
    entry::DefineNumberField(s, prompt, 13, kScoreColumns[i], participant::kScorePicture, 13,
                             static_cast<std::uint16_t>(kScoreColumns[i] + 9),
                             static_cast<std::uint16_t>(kFieldScore1 + i), participant::kScoreLow, participant::kScoreHigh,
                             &v.scores[i]);
  }
  // Protection is a mode that applies to the fields defined while it is on. It covers the total
  // alone, which UpdateTotal fills, and is switched off again straight after.
  entry::EntryProtectFields(true);
  entry::DefineNumberField(s, "Total Score ", 15, 28, participant::kTotalPicture, 15, 40, kFieldTotal,
                           participant::kTotalLow, participant::kTotalHigh, &v.total);
  entry::EntryProtectFields(false);
}

entry::EntryScreen& ParticipantForm() { return TheForm().screen; }

void ShowEntryWindow(std::string_view title, RecordRef reference) {
  std::string framed = " ";
  framed += title;
  // Reference 0 stands for a record without a number, and the title is then framed alone.
  if (reference != 0) framed += " Record # " + text::NumberText(reference);
  framed += ' ';
  console::DrawFrame(4, 5, 79, 21, HeaderColour(), HighlightColour(), framed, kMainFrame);
  entry::EntryScreenClear(TheForm().screen);
}

// Replaces whatever the form held before. The values are loaded before the drawing, because the
// fields draw from them and not from the record.
void ShowParticipant(const participant::ParticipantRecord& record, std::string_view title, RecordRef reference) {
  Form& f = TheForm();
  f.edit_buffer = record;
  f.values.Load(record);
  ShowEntryWindow(title, reference);
  entry::EntryScreenDraw(f.screen);
}

bool EditParticipant(participant::ParticipantRecord& record, bool checking, std::string_view title,
                     RecordRef reference) {
  Form& f = TheForm();
  f.edit_buffer = record;
  f.values.Load(record);
  f.skip_validation = !checking;
  f.example = !checking;
  if (entry::EntryField* first_name = entry::EntryFieldByIndex(f.screen, kFieldFirstName)) {
    if (checking) {
      first_name->options |= entry::kRequired;
    } else {
      first_name->options &= static_cast<std::uint16_t>(~entry::kRequired);
    }
  }
  ShowEntryWindow(title, reference);
  f.screen.current_index = 0;
  std::uint8_t result = 0;
  do {
    result = entry::RunEntryScreen(f.screen, f.screen.current_index, false);
    // 0: the form has no field to edit (never defined); nothing can be edited.
  } while (result != entry::kDone && result != entry::kAbort && result != entry::kNoCommand);
  f.example = false;
  f.values.Store(f.edit_buffer);
  f.edit_buffer.SetTotalText(participant::TotalText(f.edit_buffer.TotalScore()));
  record = f.edit_buffer;
  ShowMessageLine("");
  return result == entry::kDone;
}

}  // namespace app
