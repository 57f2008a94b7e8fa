// A file the tool writes in one piece (export's CSV file): written under a temporary
// name of its own beside it and put in place by a rename once it is complete, so that a
// failed or interrupted export never leaves part of a file where a good one stood.
//
// The temporary file is made as mkstemp makes one: a new name (NAME.XXXXXX with six
// random letters), created exclusively, so that nothing placed beforehand under any
// name, a symbolic link least of all, is followed or overwritten. A link named NAME
// itself is replaced by the file, not written through. The file gets the permission
// bits of the file it replaces, or, for a new one, those the umask gives.
//
// Errors are texts for the operator (with the system's reason); the temporary file is
// removed on every failure and when the object goes without Commit.
#pragma once

#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

namespace tool {

class OutputFile {
 public:
  explicit OutputFile(std::string name);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Makes the temporary file; false with error set.
  bool Open(std::string& error);
  std::ostream& stream() { return *stream_; }
  // Writes out what is buffered, makes it durable, and renames the file into place.
  bool Commit(std::string& error);
  const std::string& temporary() const { return temporary_; }

 private:
  class Buffer;
  void Abandon();

  std::string name_;
  std::string temporary_;
  int fd_ = -1;
  std::unique_ptr<Buffer> buffer_;
  std::unique_ptr<std::ostream> stream_;
};

}  // namespace tool
