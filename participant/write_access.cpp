// Whether the club's folder and files can be written.
#include "participant/write_access.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "store/isam.h"

namespace participant {
namespace {

// Gives 0 or the errno. A folder needs search permission besides write permission before files can
// be created in it. AT_EACCESS asks for the effective user, as opening a file does.
int SystemProbe(const std::string& path, bool folder) {
  const int mode = folder ? W_OK | X_OK : W_OK;
  return faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0 ? 0 : errno;
}

// Holds the one probe shared by the process; while it is empty, Test asks the system.
WriteAccessProbe& Probe() {
  static WriteAccessProbe probe;
  return probe;
}

// Other errors are not refusals. A file that does not exist yet gives ENOENT and so raises no
// objection.
bool RefusesWriting(int err) { return err == EACCES || err == EPERM || err == EROFS; }

// strerror's words, as the end of a sentence.
std::string Reason(int err) {
  // The cast matters because tolower is undefined for negative char values.
  std::string words = std::strerror(err);
  if (!words.empty()) words[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(words[0])));
  return words;
}

int Test(const std::string& path, bool folder) {
  const WriteAccessProbe& probe = Probe();
  return probe ? probe(path, folder) : SystemProbe(path, folder);
}

}  // namespace

// Returns an empty string when nothing refuses writing, otherwise a sentence for the first
// refusal, the folder being tried before the files.
std::string WhyClubFilesCannotBeWritten(std::string_view fileblock_name) {
  const std::size_t slash = fileblock_name.rfind('/');
  // The name "club/A" gives "club", "/A" gives "/", and "A" gives the current folder.
  const std::string folder =
      slash == std::string_view::npos ? "." : slash == 0 ? "/" : std::string(fileblock_name.substr(0, slash));
  if (const int err = Test(folder, true); RefusesWriting(err)) {
    return "The club's folder cannot be written: " + Reason(err) + ".";
  }
  constexpr std::array<std::string_view, 5> kExtensions = {"DAT", "IX", "DIA", "SAV", "MSG"};
  for (const std::string_view extension : kExtensions) {
    if (const int err = Test(WithExtension(fileblock_name, extension), false); RefusesWriting(err)) {
      return "The club's files cannot be written: " + Reason(err) + ".";
    }
  }
  return {};
}

// Asks the system directly, so a probe that has been set has no effect here. The folder need only
// be searchable, and an absent file is no refusal. The reason has no capital or full stop, unlike
// the one for writing.
std::string WhyClubFilesCannotBeRead(std::string_view fileblock_name) {
  const auto refused = [](const std::string& path, int mode) {
    const int err = faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0 ? 0 : errno;
    return err == EACCES || err == EPERM ? err : 0;
  };
  const std::size_t slash = fileblock_name.rfind('/');
  const std::string folder =
      slash == std::string_view::npos ? "." : slash == 0 ? "/" : std::string(fileblock_name.substr(0, slash));
  if (const int err = refused(folder, X_OK)) return "the club's folder cannot be entered: " + Reason(err);
  for (const std::string_view extension : {"DAT", "IX", "DIA"}) {
    const std::string path = WithExtension(fileblock_name, extension);
    if (const int err = refused(path, R_OK)) return path + " cannot be read: " + Reason(err);
  }
  return {};
}

// Setting an empty probe brings back the system's own check.
void SetWriteAccessProbe(WriteAccessProbe probe) { Probe() = std::move(probe); }

}  // namespace participant
