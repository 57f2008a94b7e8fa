// Where both programs write what they make for the user (export's CSV file, the results
// and the printed lists of archery-tool, the club program's results page, club.conf): a
// file name the user gave, which may be any kind of file.
//
//   missing, or a regular file   written under a temporary name of its own beside it
//                                (the name, a dot and six letters, made as mkstemp makes
//                                one: nothing placed there beforehand is followed) and
//                                renamed over the name only when whole, so a failure never
//                                leaves part of the output in place of a good file. A file
//                                replaced keeps its permission bits and, when the program
//                                runs as root, its owner and group.
//   character device, FIFO,      written straight into, as the shell's ">" does; a FIFO
//   socket                       waits for its reader (while `wait` says go on), a socket
//                                is connected to. Their write errors are reported.
//   symbolic link                what it points at is written, as above by its kind
//                                (atomically when that is a regular file or missing); the
//                                link stays.
//   directory, block device      refused: no output goes there.
//
// Contract: Open, then write to stream(), then Commit. An OutputFile destroyed without
// a successful Commit removes its temporary file and leaves the name as it was (a device
// or FIFO has had what was written). After a failure, message() says what failed in
// words, naming the file as `shown` (the caller's way of naming it to the user),
// reason() why, and error() gives the errno. Not thread-safe; uses write(2) directly so that a failure
// keeps the system's reason.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

namespace participant {

// An output buffer over a file descriptor (not owned); a failed write leaves the stream
// bad and its errno in failed() (ENOSPC for a write that stores nothing).
class DescriptorBuffer : public std::streambuf {
 public:
  explicit DescriptorBuffer(int fd) : fd_(fd) { setp(buffer_.data(), buffer_.data() + buffer_.size()); }
  int failed() const { return failed_; }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool Drain();

  int fd_;
  int failed_ = 0;
  std::array<char, 64 * 1024> buffer_{};
};

class OutputFile {
 public:
  // Called while a FIFO waits for its reader, about every 50 ms: true goes on waiting.
  // Without one, a FIFO nobody reads is an error at once.
  using WaitProc = std::function<bool()>;

  OutputFile(std::string path, std::string shown);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool Open(const WaitProc& wait = {});
  std::ostream& stream() { return *stream_; }
  // Flushes; a file written under a temporary name is made durable and renamed into
  // place, a device is closed.
  bool Commit();

  // The output goes to a temporary file that Commit renames (false: written straight).
  bool replaces() const { return !temporary_.empty(); }
  const std::string& message() const { return message_; }
  // The reason alone, for a message of the caller's own ("No space left on device").
  const std::string& reason() const { return reason_; }
  int error() const { return error_; }

 private:
  bool OpenReplacement(const std::string& target);
  bool OpenStraight(const std::string& target, bool fifo, bool socket, const WaitProc& wait);
  // Records the failure: message_ := what + ": " + reason (strerror's when empty) + tail;
  // abandons the output.
  bool Fail(const std::string& what, int error, std::string reason = {}, const std::string& tail = {});
  void Abandon();

  std::string path_;
  std::string shown_;
  std::string final_;      // the name renamed over: path_, or what its links lead to
  std::string temporary_;  // the temporary file beside final_, while it exists
  int fd_ = -1;
  std::unique_ptr<DescriptorBuffer> buffer_;
  std::unique_ptr<std::ostream> stream_;
  std::string message_;
  std::string reason_;
  int error_ = 0;
  bool committed_ = false;
};

}  // namespace participant
