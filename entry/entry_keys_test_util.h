// Key scripts for entry tests: a list that mixes typed text and single key words.
//
//   Keys{"smith", console::kKeyLeft, "x", console::kKeyCtrlJ}
//
// Contract: for *_test.cpp files only; text is code page 437, one key word per byte.
#pragma once

#include <initializer_list>
#include <string_view>
#include <variant>
#include <vector>

#include "console/keys.h"

namespace entry {

struct Keys {
  Keys() = default;
  Keys(std::initializer_list<std::variant<console::KeyWord, const char*>> parts) {
    for (const auto& part : parts) {
      if (const auto* key = std::get_if<console::KeyWord>(&part)) {
        words.push_back(*key);
      } else {
        for (char c : std::string_view(std::get<const char*>(part))) {
          words.push_back(console::KeyWordForChar(static_cast<std::uint8_t>(c)));
        }
      }
    }
  }
  std::vector<console::KeyWord> words;
};

}  // namespace entry
