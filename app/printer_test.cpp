/*
 * Drives the file printer and the in-memory printer through open, write and close and checks what
 * remains in the file or the line store. The file tests work on real files: text is appended after
 * what was there, with CR LF added to every line. Failures surface through ErrorSinceLastTest,
 * which must be read at the right moment because reading it clears it. The in-memory test arms a
 * failure first and then runs lists against it.
 */
#include "app/printing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/store_session.h"
#include "testing/temp_dir.h"

namespace app {
namespace {

std::string FileText(const std::string& name) {
  const std::vector<uint8_t> bytes = testing_support::FileBytes(name);
  return std::string(bytes.begin(), bytes.end());
}

TEST(FilePrinterTest, EachListIsAppendedLineByLineWithCrLf) {
  testing_support::TempDir dir;
  const std::string prn = dir.File("PRN");
  testing_support::WriteFileBytes(prn, {'o', 'l', 'd', '\r', '\n'});
  FilePrinter printer(prn);
  printer.Open();
  printer.WriteLine("   SMITH       MARY");
  printer.WriteLine("");
  printer.Close();
  printer.Open();
  printer.WriteLine("\x8A\xE1");  // code page 437 bytes go out as they are
  printer.Close();
  EXPECT_FALSE(printer.ErrorSinceLastTest());
  EXPECT_EQ(FileText(prn), "old\r\n   SMITH       MARY\r\n\r\n\x8A\xE1\r\n");
}

TEST(FilePrinterTest, TheProgramsPrinterIsTheFilePrnInTheCurrentDirectory) {
  testing_support::TempDir dir;
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  {
    // The relative name is resolved by Open, so the directory has to be changed before that call.
    FilePrinter printer;
    printer.Open();
    printer.WriteLine("x");
    printer.Close();
  }
  std::filesystem::current_path(before);
  EXPECT_EQ(FileText(dir.File("PRN")), "x\r\n");
}

TEST(FilePrinterTest, FailuresToOpenOrWriteAreReportedOnceByTheNextTest) {
  testing_support::TempDir dir;
  FilePrinter missing(dir.File("no-such-folder/PRN"));
  // O_CREAT makes no folders, so the open fails; the lost line sets the same flag again, which is
  // why one test clears both.
  missing.Open();
  missing.WriteLine("lost");
  missing.Close();
  EXPECT_TRUE(missing.ErrorSinceLastTest()) << "open in a missing folder";
  EXPECT_FALSE(missing.ErrorSinceLastTest()) << "the test clears the state";

  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full to fill";
  FilePrinter full("/dev/full");
  full.Open();
  EXPECT_FALSE(full.ErrorSinceLastTest());
  full.WriteLine("no room");
  EXPECT_TRUE(full.ErrorSinceLastTest()) << "a write that finds the device full";
  full.Close();
}

TEST(FilePrinterTest, WritingWithoutOpeningIsAnError) {
  FilePrinter printer("unused-PRN");
  printer.WriteLine("x");
  EXPECT_TRUE(printer.ErrorSinceLastTest());
  EXPECT_FALSE(std::filesystem::exists("unused-PRN"));
}

TEST(MemoryPrinterTest, FailsFromTheNthLineUntilTheNextOpen) {
  MemoryPrinter printer;
  // Open leaves this countdown alone: "one" takes it from 2 to 1, "two" to 0, and "three" fails
  // because the failing state lasts.
  printer.FailAtLine(2);
  printer.Open();
  printer.WriteLine("one");
  EXPECT_FALSE(printer.ErrorSinceLastTest());
  printer.WriteLine("two");
  printer.WriteLine("three");
  EXPECT_TRUE(printer.ErrorSinceLastTest());
  printer.Close();
  printer.Open();
  printer.WriteLine("four");
  printer.Close();
  EXPECT_FALSE(printer.ErrorSinceLastTest());
  EXPECT_EQ(printer.lines(), (std::vector<std::string>{"one", "four"}));

  // Only one Open is spoiled. "five" is dropped, and Close counts nothing because the printer
  // never became open.
  printer.FailOpen();
  printer.Open();
  printer.WriteLine("five");
  printer.Close();
  EXPECT_TRUE(printer.ErrorSinceLastTest());
  EXPECT_EQ(printer.lines().size(), 2u);
  EXPECT_EQ(printer.opens(), 3);
  EXPECT_EQ(printer.closes(), 2) << "a device that did not open is not closed";
}

}  // namespace
}  // namespace app
