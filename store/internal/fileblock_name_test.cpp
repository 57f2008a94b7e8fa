/*
 * Checks how file names are formed, how a fileblock argument is split, and that the existence test
 * keeps quiet about missing files. The naming tests work on strings alone; the last one uses a
 * temporary directory. Where the error state must stay untouched, it is first set to a failure, so
 * that a call resetting it would be noticed.
 */
#include "store/internal/fileblock_name.h"

#include <gtest/gtest.h>

#include "store/isam.h"
#include "testing/temp_dir.h"

namespace store {
namespace {

TEST(WithExtension, ReplacesOnlyAnExtensionOfTheLastName) {
  struct Case { const char* name; const char* ext; const char* result; };
  const Case cases[] = {
      {"Arch", "DAT", "Arch.DAT"},
      {"C:\\DATA.1\\ARCH", "DAT", "C:\\DATA.1\\ARCH.DAT"},
      {"X.OLD", "DAT", "X.DAT"},
      {"/tmp/club.d/Arch", "IX", "/tmp/club.d/Arch.IX"},
      {"dir.d/Arch.SAV", "DIA", "dir.d/Arch.DIA"},
      {"Arch.", "MSG", "Arch.MSG"},
      {"", "DAT", ".DAT"},
  };
  for (const Case& c : cases) EXPECT_EQ(WithExtension(c.name, c.ext), c.result) << c.name;
  // Cut to 64 characters, and no error state is touched.
  IsamSuccess = false;
  IsamError = 123;
  // 70 characters plus ".DAT" make 74, and the cut leaves no extension at all.
  EXPECT_EQ(WithExtension(std::string(70, 'a'), "DAT"), std::string(64, 'a'));
  // 62 plus 4 make 66, so the last two letters are lost.
  EXPECT_EQ(WithExtension(std::string(62, 'a'), "DAT"), std::string(62, 'a') + ".D");
  EXPECT_FALSE(IsamSuccess);
  EXPECT_EQ(IsamError, 123);
}

TEST(FileblockName, BlanksGoAndMissingPartsTakeTheDataPart) {
  struct Case { std::string argument, data, index, save; };
  // In the last case the cut to 192 characters drops ";Other" before the split, so index and save
  // fall back to the data part.
  const Case cases[] = {
      {"Arch", "Arch", "Arch", "Arch"},
      {" Arch ; Other ", "Arch", "Other", "Arch"},
      {"A;B;C", "A", "B", "C"},
      {"A;;C", "A", "A", "C"},
      {"A;B;C;D", "A", "B", "C;D"},
      {"A r c h", "Arch", "Arch", "Arch"},
      {std::string(200, 'x') + ";Other", std::string(192, 'x'), std::string(192, 'x'),
       std::string(192, 'x')},
  };
  for (const Case& c : cases) {
    FileblockName name = ParseFileblockName(c.argument);
    EXPECT_EQ(name.data, c.data) << c.argument;
    EXPECT_EQ(name.index, c.index) << c.argument;
    EXPECT_EQ(name.save, c.save) << c.argument;
  }
  // The journal and message names follow the data part even when the index has its own.
  FileblockName arch = ParseFileblockName(" Arch ; Other ");
  EXPECT_EQ(arch.DataFile(), "Arch.DAT");
  EXPECT_EQ(arch.IndexFile(), "Other.IX");
  EXPECT_EQ(arch.JournalFile(), "Arch.DIA");
  EXPECT_EQ(arch.SaveFile(), "Arch.SAV");
  EXPECT_EQ(arch.MessageFile(), "Arch.MSG");
}

TEST(FileExists, SeesFilesAndDirectoriesAndLeavesTheErrorStateAlone) {
  testing_support::TempDir dir;
  IsamSuccess = false;
  IsamError = 10200;
  EXPECT_TRUE(FileExists(dir.path().string()));
  EXPECT_FALSE(FileExists(dir.File("missing")));
  // A missing parent directory is also a plain false, not an error.
  EXPECT_FALSE(FileExists(dir.File("missing/below")));
  EXPECT_FALSE(IsamSuccess);
  EXPECT_EQ(IsamError, 10200);
}

}  // namespace
}  // namespace store
