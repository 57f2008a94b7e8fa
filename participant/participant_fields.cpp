#include "participant/participant_fields.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <memory>

#include "text/cp437.h"
#include "text/entry_errors.h"
#include "text/intl_case.h"
#include "text/message_text.h"
#include "text/picture.h"
#include "text/text_fit.h"

namespace participant {

std::string TrimPictureTail(std::string_view edit_text) {
  return text::TrimPictureTail(edit_text.substr(0, 20));
}

namespace {

// True when every literal position of the picture that the text reaches holds the
// picture's own character there.
bool KeepsLiterals(std::string_view picture, std::string_view text) {
  for (std::size_t i = 0; i < text.size() && i < picture.size(); ++i) {
    const auto p = static_cast<unsigned char>(picture[i]);
    if (!text::IsEditablePictureChar(p) && text[i] != picture[i]) return false;
  }
  return true;
}

}  // namespace

std::string PictureTailIntoField(std::string_view picture, int width, std::string_view stored) {
  std::size_t keep = width < 0 ? 0 : static_cast<std::size_t>(width);
  keep = std::min({keep, picture.size(), stored.size()});
  std::string text(stored.substr(0, keep));
  if (text.size() == picture.size()) return text;
  // Laying a text that already holds the literals into the editable positions would
  // push each literal into a position of its own ("S4V-1A" would read "S4V--1A").
  if (!KeepsLiterals(picture, text)) return text::MergeIntoPicture(picture, text);
  std::string laid = text::MergeIntoPicture(picture, "");
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto p = static_cast<unsigned char>(picture[i]);
    if (text::IsEditablePictureChar(p)) {
      laid[i] = static_cast<char>(text::ForcePictureCase(p, static_cast<unsigned char>(text[i])));
    }
  }
  return laid;
}

bool TelephoneIsWhole(std::string_view edit_text, std::uint8_t& code, std::string& message) {
  return text::CheckMask(kTelephoneMask, kTelephonePicture, edit_text, code, message);
}

std::string TotalText(int total) {
  // text::NumberText(total, 5) without its temporaries: one per row of an import.
  constexpr int kWidth = 5;
  char digits[16];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, total);
  const auto n = static_cast<std::size_t>(end - digits);
  std::string out(n < kWidth ? kWidth - n : 0, ' ');
  return out.append(digits, n);
}

// ---- Cells ----

namespace {

// What typing each character into a position of picture character p gives: the
// character as stored, or -1 where the position refuses it; and whether p is an editable
// position at all. Made from text::TypeIntoPosition the first time p is met, so that a
// cell costs a table lookup per character; a refusal is worded by the code it came from.
struct Typing {
  bool editable = false;
  std::array<std::int16_t, 256> typed{};
};

std::unique_ptr<Typing> MakeTyping(unsigned char p) {
  auto table = std::make_unique<Typing>();
  table->editable = text::IsEditablePictureChar(p);
  for (int c = 0; c < 256; ++c) {
    const auto typed = text::TypeIntoPosition(p, static_cast<std::uint8_t>(c));
    table->typed[static_cast<std::size_t>(c)] = typed ? static_cast<std::int16_t>(*typed) : std::int16_t{-1};
  }
  return table;
}

// Made once for each picture character met, kept for the life of the program.
const Typing& TypingOf(unsigned char p) {
  static std::array<std::unique_ptr<Typing>, 256> tables;
  std::unique_ptr<Typing>& table = tables[p];
  if (!table) table = MakeTyping(p);
  return *table;
}

// True when the picture is one editable character repeated (the text fields' pictures):
// it has no literals, and one table serves every position. The answers for the last few
// pictures are kept, as the pictures are the form's constants and come again and again.
bool UniformPicture(std::string_view picture) {
  struct Known {
    const char* data = nullptr;
    std::size_t size = 0;
    bool uniform = false;
  };
  static Known known[8];
  static std::size_t next = 0;
  for (const Known& k : known) {
    if (k.data == picture.data() && k.size == picture.size()) return k.uniform;
  }
  const bool uniform = !picture.empty() && picture.find_first_not_of(picture[0]) == std::string_view::npos &&
                       TypingOf(static_cast<unsigned char>(picture[0])).editable;
  known[next] = Known{picture.data(), picture.size(), uniform};
  next = (next + 1) % std::size(known);
  return uniform;
}

CellResult Refuse(std::string error) {
  CellResult r;
  r.error = std::move(error);
  return r;
}

// A cell in a message: in quotes, control characters escaped so that none reaches the
// terminal as such.
std::string Quoted(std::string_view utf8) {
  std::string out(1, '"');
  return out.append(text::ShownInMessage(utf8)).append(1, '"');
}

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// U+00A0 in code page 437.
constexpr unsigned char kCp437NoBreakSpace = 0xFF;

// A code page 437 character as a message shows it.
std::string Shown(unsigned char c) {
  if (IsControl(c)) {
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string shown = std::string("the control character 0x") + kHex[c >> 4] + kHex[c & 15];
    switch (c) {
      case '\t': return shown + " (tab)";
      case '\n': return shown + " (line feed)";
      case '\r': return shown + " (carriage return)";
      case 0x1B: return shown + " (escape)";
      default: return shown;
    }
  }
  return Quoted(text::InterchangeToUtf8(std::string(1, static_cast<char>(c))));
}

std::string WhatPositionTakes(unsigned char p) {
  switch (p) {
    case '9': return "a digit or a blank";
    case 'A': case 'a': case 'l':
      return "a letter, a blank, \",\", \"-\" or \".\"";
    default: return "other characters";
  }
}

std::string RefusedCharacter(unsigned char c, std::size_t position, unsigned char p) {
  return Shown(c) + " cannot stand at position " + std::to_string(position + 1) + ", which takes " +
         WhatPositionTakes(p) + ". " + std::string(text::kMsgIllegalChar);
}

// The cell in code page 437. A control character is refused wherever it stands: the form
// cannot type one (its keys are commands there), so no field the form stores holds one.
bool ToCp437(std::string_view utf8, std::string& out, std::string& error) {
  auto converted = text::Utf8ToInterchange(utf8, error);
  if (!converted) {
    error = Quoted(utf8) + ": " + error;
    return false;
  }
  for (std::size_t i = 0; i < converted->size(); ++i) {
    const auto c = static_cast<unsigned char>((*converted)[i]);
    if (IsControl(c)) {
      error = Quoted(utf8) + ": " + Shown(c) + " at position " + std::to_string(i + 1) +
              " cannot be typed into the form. " + std::string(text::kMsgIllegalChar);
      return false;
    }
  }
  out = std::move(*converted);
  return true;
}

void TrimBlanks(std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) {
    text.clear();
    return;
  }
  text.erase(text.find_last_not_of(' ') + 1);
  text.erase(0, first);
}

std::string_view TrimmedView(std::string_view text) {
  std::size_t first = 0, last = text.size();
  while (first < last && text[first] == ' ') ++first;
  while (last > first && text[last - 1] == ' ') --last;
  return text.substr(first, last - first);
}

// The quick text conversion under one table (see TextCellRule): the trimmed cell in code
// page 437, each character typed into the position; -1 to leave it to ConvertTextCell.
int QuickText(std::string_view utf8, const std::int16_t* typed, std::size_t max_length, char* out) {
  const std::string_view text = TrimmedView(utf8);
  const std::size_t n = text::Utf8ToInterchangeInto(text, out, max_length);
  if (n == std::string_view::npos) return -1;
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    // A control character is refused by the full conversion, which words it; a no-break
    // space (0xFF in code page 437) is left to the caller (NoBreakSpacesAsBlanks).
    if (IsControl(c) || c == kCp437NoBreakSpace || typed[c] < 0) return -1;
    out[i] = static_cast<char>(typed[c]);
  }
  return static_cast<int>(n);
}

// Lays text into the picture as typing it would, a blank or "-" of the text standing for
// a literal of the picture where the picture has one.
CellResult LayIntoPicture(std::string_view utf8, std::string_view text, std::string_view picture) {
  std::string laid(picture);
  std::size_t next = 0;
  for (std::size_t i = 0; i < picture.size(); ++i) {
    const auto p = static_cast<unsigned char>(picture[i]);
    const Typing& typing = TypingOf(p);
    if (!typing.editable) {
      if (next < text.size() && (text[next] == picture[i] || text[next] == ' ' || text[next] == '-')) {
        ++next;
      }
      continue;
    }
    if (next >= text.size()) {
      laid[i] = ' ';
      continue;
    }
    const auto c = static_cast<unsigned char>(text[next++]);
    const std::int16_t typed = typing.typed[c];
    if (typed < 0) return Refuse(Quoted(utf8) + ": " + RefusedCharacter(c, i, p));
    laid[i] = static_cast<char>(typed);
  }
  for (; next < text.size(); ++next) {
    if (text[next] != ' ' && text[next] != '-') {
      return Refuse(Quoted(utf8) + " does not fit the form " + std::string(picture));
    }
  }
  CellResult r;
  r.value = laid;  // the edit text; the callers store it through TrimPictureTail
  return r;
}

}  // namespace

CellResult ConvertTextCell(std::string_view utf8, std::string_view picture, std::size_t max_length,
                           bool cut_long) {
  std::string text;
  std::string error;
  if (!ToCp437(utf8, text, error)) return Refuse(error);
  const bool uniform = UniformPicture(picture);
  const auto trim = [&] {
    if (uniform) {
      TrimBlanks(text);
    } else {
      text::TrimIfNoLiterals(picture, text);
    }
  };
  trim();
  std::size_t length = 0;
  if (text.size() > max_length) {
    length = text.size();
    if (!cut_long) {
      CellResult r = Refuse(Quoted(utf8) + " is " + std::to_string(length) + " characters long; the field holds " +
                            std::to_string(max_length));
      r.length = length;
      return r;
    }
    text.resize(max_length);
    trim();
  }
  const Typing* same = uniform ? &TypingOf(static_cast<unsigned char>(picture[0])) : nullptr;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto p = static_cast<unsigned char>(picture[i]);
    const auto c = static_cast<unsigned char>(text[i]);
    const std::int16_t typed = (same != nullptr ? *same : TypingOf(p)).typed[c];
    if (typed < 0) return Refuse(Quoted(utf8) + ": " + RefusedCharacter(c, i, p));
    text[i] = static_cast<char>(typed);
  }
  CellResult r;
  r.value = std::move(text);
  r.length = length;
  return r;
}

std::string_view NoBreakSpacesAsBlanks(std::string_view utf8, std::string& buffer) {
  static constexpr std::string_view kNoBreakSpaces[] = {"\xC2\xA0", "\xE2\x80\x87", "\xE2\x80\xAF"};
  bool copied = false;
  for (const std::string_view space : kNoBreakSpaces) {
    if ((copied ? std::string_view(buffer) : utf8).find(space) == std::string_view::npos) continue;
    if (!copied) buffer.assign(utf8);
    copied = true;
    for (std::size_t at; (at = buffer.find(space)) != std::string::npos;) buffer.replace(at, space.size(), 1, ' ');
  }
  return copied ? std::string_view(buffer) : utf8;
}

bool QuickTextCell(std::string_view utf8, std::string_view picture, std::size_t max_length, std::string& out) {
  if (!UniformPicture(picture)) return false;
  out.resize(max_length);
  const int n = QuickText(utf8, TypingOf(static_cast<unsigned char>(picture[0])).typed.data(), max_length, out.data());
  if (n < 0) return false;
  out.resize(static_cast<std::size_t>(n));
  return true;
}

// What a character of one or two UTF-8 bytes becomes when typed into a position of one
// picture character: the code page 437 conversion and the typing in one table; -1 where
// the quick path declines (a control character, one the position refuses, one without a
// code page 437 form). Indexed by the code point, 0..0x7FF.
struct QuickTyping {
  std::array<std::int16_t, 0x800> typed{};
};

std::unique_ptr<QuickTyping> MakeQuickTyping(const std::int16_t* typed) {
  auto table = std::make_unique<QuickTyping>();
  for (char32_t c = 0; c < 0x800; ++c) {
    char utf8[2];
    const std::size_t length = c < 0x80 ? 1 : 2;
    if (c < 0x80) {
      utf8[0] = static_cast<char>(c);
    } else {
      utf8[0] = static_cast<char>(0xC0 | (c >> 6));
      utf8[1] = static_cast<char>(0x80 | (c & 0x3F));
    }
    char b = 0;
    std::int16_t value = -1;
    if (text::Utf8ToInterchangeInto(std::string_view(utf8, length), &b, 1) == 1) {
      const auto u = static_cast<unsigned char>(b);
      if (!IsControl(u) && u != kCp437NoBreakSpace) value = typed[u];
    }
    table->typed[c] = value;
  }
  return table;
}

const QuickTyping& QuickTypingOf(unsigned char p) {
  static std::array<std::unique_ptr<QuickTyping>, 256> tables;
  std::unique_ptr<QuickTyping>& table = tables[p];
  if (!table) table = MakeQuickTyping(TypingOf(p).typed.data());
  return *table;
}

TextCellRule::TextCellRule(std::string_view picture, std::size_t max_length) : max_length_(max_length) {
  if (!UniformPicture(picture)) return;
  typed_ = TypingOf(static_cast<unsigned char>(picture[0])).typed.data();
  quick_ = QuickTypingOf(static_cast<unsigned char>(picture[0])).typed.data();
}

int TextCellRule::Quick(std::string_view utf8, char* out) const {
  if (typed_ == nullptr) return -1;
  const std::string_view text = TrimmedView(utf8);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t n = 0;
  std::size_t i = 0;
  if (size <= max_length_) {
    // A cell that fits byte for byte needs no test of its room; its plain characters,
    // most of it, go through the table in a tight loop, a refusal seen at its end.
    std::int16_t all = 0;
    for (; i < size && bytes[i] < 0x80; ++i) {
      const std::int16_t typed = quick_[bytes[i]];
      all |= typed;
      out[i] = static_cast<char>(typed);
    }
    if (all < 0) return -1;
    if (i == size) return static_cast<int>(size);
    n = i;
  }
  while (i < size) {
    if (n == max_length_) return -1;
    const unsigned char lead = bytes[i];
    std::int16_t typed;
    if (lead < 0x80) {
      typed = quick_[lead];
      ++i;
    } else if (lead >= 0xC2 && lead <= 0xDF && i + 1 < size && (bytes[i + 1] & 0xC0) == 0x80) {
      typed = quick_[((lead & 0x1Fu) << 6) | (bytes[i + 1] & 0x3Fu)];
      i += 2;
    } else {
      // Longer characters (and bytes that are not UTF-8) the general way.
      return QuickText(utf8, typed_, max_length_, out);
    }
    if (typed < 0) return -1;
    out[n++] = static_cast<char>(typed);
  }
  return static_cast<int>(n);
}

bool QuickYesNoCell(std::string_view utf8, bool& yes) {
  const std::string_view text = TrimmedView(utf8);
  if (text.size() > 1) return false;
  const char c = text.empty() ? 'N' : text[0];
  if (c != 'Y' && c != 'y' && c != 'N' && c != 'n') return false;
  yes = c == 'Y' || c == 'y';
  return true;
}

bool QuickChoiceCell(std::string_view utf8, std::span<const std::string_view> names, int& number) {
  const std::string_view text = TrimmedView(utf8);
  char upper[16];
  if (text.empty() || text.size() > sizeof upper) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) return false;
    // Below 0x80 the code page's capitals are the ASCII ones.
    upper[i] = static_cast<char>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string_view name = names[i];
    // Trimming makes no name longer.
    if (name.size() < text.size()) continue;
    // Compared here rather than by memcmp: a call per name, for names of a few letters
    // that mostly differ in the first, cost more than the test.
    const std::string_view trimmed = TrimmedView(name);
    bool same = trimmed.size() == text.size();
    for (std::size_t c = 0; same && c < text.size(); ++c) same = trimmed[c] == upper[c];
    if (same) {
      number = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

bool QuickScoreCell(std::string_view utf8, int& value) {
  const std::string_view text = TrimmedView(utf8);
  if (text.empty()) {  // an empty score is 0, as the full conversion takes it
    value = 0;
    return true;
  }
  if (text.size() > kScorePicture.size()) return false;
  int v = 0;
  for (const char ch : text) {
    if (ch < '0' || ch > '9') return false;
    v = v * 10 + (ch - '0');
  }
  if (v < kScoreLow || v > kScoreHigh) return false;
  value = v;
  return true;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

bool QuickPostalCodeCell(std::string_view utf8, std::string& out) {
  out.clear();
  if (utf8.empty()) return true;
  // L9L, then at most one blank or "-" (where the picture has its "-"), then 9L9.
  std::size_t at = 3;
  if (utf8.size() == 7 && (utf8[3] == ' ' || utf8[3] == '-')) {
    at = 4;
  } else if (utf8.size() != 6) {
    return false;
  }
  const std::string_view a = utf8.substr(0, 3), b = utf8.substr(at);
  if (!IsAsciiLetter(a[0]) || !IsDigit(a[1]) || !IsAsciiLetter(a[2]) || !IsDigit(b[0]) ||
      !IsAsciiLetter(b[1]) || !IsDigit(b[2])) {
    return false;
  }
  auto upper = [](char c) { return static_cast<char>(c >= 'a' ? c - 'a' + 'A' : c); };
  out = {upper(a[0]), a[1], upper(a[2]), '-', b[0], upper(b[1]), b[2]};
  return true;
}

bool QuickTelephoneCell(std::string_view utf8, std::string& out) {
  out.clear();
  if (utf8.empty()) return true;
  char digits[10];
  std::size_t n = 0;
  bool only_digits_and_marks = true;
  for (const char c : utf8) {
    if (IsDigit(c)) {
      if (n == 10) return false;
      digits[n++] = c;
    } else if (c != ' ' && c != '-') {
      only_digits_and_marks = false;
    }
  }
  if (!only_digits_and_marks) return false;
  if (n == 7) {  // the number without its area code, wherever the marks stand
    const char seven[] = {' ', ' ', ' ', '-', digits[0], digits[1], digits[2], '-',
                          digits[3], digits[4], digits[5], digits[6]};
    out.assign(seven, sizeof seven);
    return true;
  }
  if (n != 10) return false;
  // Ten digits, each group's end marked by at most one blank or "-".
  std::size_t at = 0, group = 0;
  for (const std::size_t size : {3u, 3u, 4u}) {
    for (std::size_t i = 0; i < size; ++i, ++at) {
      if (at >= utf8.size() || !IsDigit(utf8[at])) return false;
    }
    if (++group < 3 && at < utf8.size() && (utf8[at] == ' ' || utf8[at] == '-')) ++at;
  }
  if (at != utf8.size()) return false;
  const char ten[] = {digits[0], digits[1], digits[2], '-', digits[3], digits[4], digits[5], '-',
                      digits[6], digits[7], digits[8], digits[9]};
  out.assign(ten, sizeof ten);
  return true;
}

CellResult ConvertPostalCodeCell(std::string_view utf8) {
  std::string text;
  std::string error;
  if (!ToCp437(utf8, text, error)) return Refuse(error);
  CellResult r = LayIntoPicture(utf8, text, kPostalCodePicture);
  if (r.ok()) r.value = TrimPictureTail(r.value);
  return r;
}

CellResult ConvertTelephoneCell(std::string_view utf8) {
  std::string text;
  std::string error;
  if (!ToCp437(utf8, text, error)) return Refuse(error);
  std::string digits;
  for (const char c : text) {
    if (c != ' ' && c != '-') digits += c;
  }
  // Seven digits are the number without its area code, as the form takes them.
  if (digits.size() == 7) text = "   -" + digits.substr(0, 3) + "-" + digits.substr(3);
  CellResult r = LayIntoPicture(utf8, text, kTelephonePicture);
  if (!r.ok()) return r;
  // Every digit given is whole at once; otherwise the rule decides (and words a refusal).
  bool all_digits = true;
  for (std::size_t i = 0; i < r.value.size() && i < kTelephonePicture.size(); ++i) {
    if (kTelephonePicture[i] == '9' && (r.value[i] < '0' || r.value[i] > '9')) all_digits = false;
  }
  std::uint8_t code = 0;
  std::string message;
  if (!(all_digits && r.value.size() == kTelephonePicture.size()) && !TelephoneIsWhole(r.value, code, message)) {
    return Refuse(Quoted(utf8) + ": give all ten digits, or the seven of the number alone. " + message);
  }
  r.value = TrimPictureTail(r.value);
  return r;
}

CellResult ConvertChoiceCell(std::string_view utf8, std::span<const std::string_view> names) {
  std::string text;
  std::string error;
  if (!ToCp437(utf8, text, error)) return Refuse(error);
  TrimBlanks(text);
  CellResult r;
  if (text.empty()) return r;
  text = text::StUpCaseIntl(text);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (TrimmedView(names[i]) == text) {
      r.number = static_cast<int>(i);
      return r;
    }
  }
  std::string listed;
  for (std::size_t i = 0; i < names.size(); ++i) {
    listed += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + std::string(TrimmedView(names[i]));
  }
  return Refuse(Quoted(utf8) + " is none of " + listed);
}

CellResult ConvertYesNoCell(std::string_view utf8) {
  std::string text;
  std::string error;
  if (!ToCp437(utf8, text, error)) return Refuse(error);
  TrimBlanks(text);
  CellResult r;
  if (text == "Y" || text == "y") {
    r.number = 1;
  } else if (!text.empty() && text != "N" && text != "n") {
    return Refuse(Quoted(utf8) + ": " + std::string(text::kMsgYesNo));
  }
  return r;
}

CellResult ConvertScoreCell(std::string_view utf8) {
  std::string text;
  std::string error;
  if (!ToCp437(utf8, text, error)) return Refuse(error);
  TrimBlanks(text);
  CellResult r;
  if (text.empty()) return r;
  const std::string_view picture = kScorePicture;
  const auto position = static_cast<unsigned char>(picture[0]);  // every position is the same
  const Typing& typing = TypingOf(position);
  int value = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (typing.typed[c] < 0) {
      return Refuse(Quoted(utf8) + ": " + RefusedCharacter(c, i, position));
    }
    if (c == ' ') return Refuse(Quoted(utf8) + ": " + std::string(text::kMsgNumberFormat));
    if (value <= 9999) value = value * 10 + (c - '0');
  }
  if (text.size() > picture.size()) {
    return Refuse(Quoted(utf8) + " has more than the " + std::to_string(picture.size()) +
                  " digits of a score. " + std::string(text::kMsgOutOfRange));
  }
  if (value < kScoreLow || value > kScoreHigh) {
    return Refuse(Quoted(utf8) + ": " + std::string(text::kMsgOutOfRange) + " A score lies between " +
                  std::to_string(kScoreLow) + " and " + std::to_string(kScoreHigh) + ".");
  }
  r.number = value;
  return r;
}

}  // namespace participant
