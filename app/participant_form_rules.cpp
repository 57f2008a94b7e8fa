#include "app/participant_form_rules.h"

#include <algorithm>

#include "text/picture.h"

namespace app {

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
  std::string digits = std::to_string(total);
  if (digits.size() < 5) digits.insert(0, 5 - digits.size(), ' ');
  return digits;
}

}  // namespace app
