#include "app/participant_form_rules.h"

#include "entry/picture.h"

namespace app {

std::string TrimPictureTail(std::string_view edit_text) {
  return entry::TrimPictureTail(edit_text.substr(0, 20));
}

std::string PictureTailIntoField(std::string_view picture, int width, std::string_view stored) {
  std::string text(stored.substr(0, width < 0 ? 0 : static_cast<std::size_t>(width)));
  if (text.size() < picture.size()) text = entry::MergeIntoPicture(picture, text);
  return text;
}

bool TelephoneIsWhole(std::string_view edit_text, std::uint8_t& code, std::string& message) {
  return entry::CheckMask(kTelephoneMask, kTelephonePicture, edit_text, code, message);
}

std::string TotalText(int total) {
  std::string digits = std::to_string(total);
  if (digits.size() < 5) digits.insert(0, 5 - digits.size(), ' ');
  return digits;
}

}  // namespace app
