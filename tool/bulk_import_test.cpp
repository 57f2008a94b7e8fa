#include "tool/bulk_import.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tool {
namespace {

// The set answers exactly, however its table grows: keys that differ only in their last
// byte, or in length, are different names; the same key is refused every time.
TEST(NameSet, KnowsEveryNameItWasGivenAndNoOther) {
  NameSet names;
  std::set<std::string> model;
  for (int i = 0; i < 20000; ++i) {
    std::string key = "NAME" + std::to_string(i % 7000);
    key.resize(static_cast<std::size_t>(i % 31), static_cast<char>(' ' + i % 3));
    EXPECT_EQ(names.Insert(key), model.insert(key).second) << key;
  }
  EXPECT_EQ(names.size(), model.size());
  EXPECT_TRUE(names.Insert(std::string(30, '\xFF')));
  EXPECT_FALSE(names.Insert(std::string(30, '\xFF')));
  EXPECT_TRUE(names.Insert(std::string(29, '\xFF')));
  EXPECT_FALSE(names.Insert("")) << "the empty key came among the first";
}

}  // namespace
}  // namespace tool
