#include "participant/participant_fields.h"

#include <algorithm>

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

std::string TotalText(int total) { return text::NumberText(total, 5); }

// ---- Cells ----

namespace {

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
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Lays text into the picture as typing it would, a blank or "-" of the text standing for
// a literal of the picture where the picture has one.
CellResult LayIntoPicture(std::string_view utf8, std::string_view text, std::string_view picture) {
  std::string laid(picture);
  std::size_t next = 0;
  for (std::size_t i = 0; i < picture.size(); ++i) {
    const auto p = static_cast<unsigned char>(picture[i]);
    if (!text::IsEditablePictureChar(p)) {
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
    const auto typed = text::TypeIntoPosition(p, c);
    if (!typed) return Refuse(Quoted(utf8) + ": " + RefusedCharacter(c, i, p));
    laid[i] = static_cast<char>(*typed);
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

CellResult ConvertTextCell(std::string_view utf8, std::string_view picture, std::size_t max_length) {
  std::string text;
  std::string error;
  if (!ToCp437(utf8, text, error)) return Refuse(error);
  text::TrimIfNoLiterals(picture, text);
  if (text.size() > max_length) {
    return Refuse(Quoted(utf8) + " has " + std::to_string(text.size()) + " characters; at most " +
                  std::to_string(max_length) + " are kept");
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto p = static_cast<unsigned char>(picture[i]);
    const auto c = static_cast<unsigned char>(text[i]);
    const auto typed = text::TypeIntoPosition(p, c);
    if (!typed) return Refuse(Quoted(utf8) + ": " + RefusedCharacter(c, i, p));
    text[i] = static_cast<char>(*typed);
  }
  CellResult r;
  r.value = std::move(text);
  return r;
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
  std::uint8_t code = 0;
  std::string message;
  if (!TelephoneIsWhole(r.value, code, message)) {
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
  std::string listed;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string name(names[i]);
    TrimBlanks(name);
    if (name == text) {
      r.number = static_cast<int>(i);
      return r;
    }
    listed += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + name;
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
  int value = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!text::TypeIntoPosition(position, c)) {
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
