// Where the CSV reader's bytes come from: a file or the standard input read with read(2),
// or (for tests and in-process runs) a C++ stream.
//
// A read gives bytes, the end, the system's error number, or a stop: a file descriptor
// source waits for its bytes in WaitReadable (stop_signals.h), so a stop signal ends a
// read that waits on a silent pipe or terminal; a regular file, whose bytes never keep a
// read waiting, is read at once once no stop signal has come (three system calls fewer
// a read). The source owns the descriptor it opened
// and closes it; a descriptor handed in (the standard input) is left open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>

namespace tool {

struct ReadResult {
  std::size_t count = 0;  // bytes read; 0 with no error and no stop: the end
  int error = 0;          // errno of a failed read
  bool stopped = false;   // a stop signal came first
};

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual ReadResult Read(char* buffer, std::size_t size) = 0;
  // The size of the whole input when it is known (a regular file), else 0.
  virtual std::int64_t Size() const { return 0; }
};

class FdSource : public ByteSource {
 public:
  // Reads fd; closes it at the end when owned.
  FdSource(int fd, bool owned);
  ~FdSource() override;
  FdSource(const FdSource&) = delete;
  FdSource& operator=(const FdSource&) = delete;

  ReadResult Read(char* buffer, std::size_t size) override;
  std::int64_t Size() const override { return size_; }

 private:
  int fd_;
  bool owned_;
  std::int64_t size_ = 0;
  bool regular_ = false;
};

class StreamSource : public ByteSource {
 public:
  explicit StreamSource(std::istream& in) : in_(in) {}
  ReadResult Read(char* buffer, std::size_t size) override;

 private:
  std::istream& in_;
};

// Opens a file for reading; nullptr with errno's value in error when it cannot be opened.
std::unique_ptr<ByteSource> OpenFileSource(const std::string& name, int& error);

}  // namespace tool
