/*
 * Writes printed lines either to the end of a file or into memory. Open, WriteLine and Close
 * return no result: a failure sets error_, which stays set until ErrorSinceLastTest reads and
 * clears it.
 */
#include "app/printer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace app {

FilePrinter::FilePrinter(std::string path) : path_(std::move(path)) {}

FilePrinter::~FilePrinter() {
  if (fd_ >= 0) ::close(fd_);
}

void FilePrinter::Open() {
  if (fd_ >= 0) Close();
  // Append: lists printed one after another all wait in the file until it is sent on.
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd_ < 0) error_ = true;
}

void FilePrinter::WriteLine(std::string_view line) {
  if (fd_ < 0) {
    error_ = true;
    return;
  }
  std::string bytes(line);
  bytes += kPrinterLineEnd;
  // write may take only part of the data: if 4 of 10 bytes go out, the next pass sends the other
  // 6.
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const ssize_t n = ::write(fd_, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    // Zero counts as an error too, otherwise the loop could spin without progress.
    if (n <= 0) {
      error_ = true;
      return;
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

void FilePrinter::Close() {
  if (fd_ < 0) return;
  if (::close(fd_) != 0) error_ = true;
  fd_ = -1;
}

bool FilePrinter::ErrorSinceLastTest() {
  const bool error = error_;
  error_ = false;
  return error;
}

void MemoryPrinter::Open() {
  ++opens_;
  failing_ = false;
  open_ = !fail_open_;
  if (fail_open_) error_ = true;
  fail_open_ = false;
}

void MemoryPrinter::WriteLine(std::string_view line) {
  // With fail_in_ at 3, two lines are kept and the third fails, as do all later ones until the
  // next Open.
  if (fail_in_ > 0 && --fail_in_ == 0) failing_ = true;
  if (!open_ || failing_) {
    error_ = true;
    return;
  }
  lines_.emplace_back(line);
  if (on_line_) on_line_(static_cast<int>(lines_.size()));
}

void MemoryPrinter::Close() {
  if (open_) ++closes_;
  open_ = false;
}

bool MemoryPrinter::ErrorSinceLastTest() {
  const bool error = error_;
  error_ = false;
  return error;
}

}  // namespace app
