// Runs a fuzz harness without libFuzzer, for the short runs of `make test` (built by the
// project's own compiler, and under its sanitizers by `make test-sanitize`): every file
// of the directories given, then inputs made from them by random changes (a fixed seed,
// so a failure repeats), until -runs inputs or -seconds have passed.
//
//   NAME_replay [-runs=N] [-seconds=S] DIR_OR_FILE...
//
// A failing input is written to NAME-failure-input in the current directory before the
// harness runs it, so that it can be added to the corpus and run again.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using Input = std::vector<uint8_t>;

std::vector<Input> Load(const std::vector<std::string>& dirs) {
  std::vector<std::filesystem::path> files;
  for (const std::string& dir : dirs) {
    if (std::filesystem::is_regular_file(dir)) {
      files.emplace_back(dir);
      continue;
    }
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, error)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  std::vector<Input> inputs;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return inputs;
}

// A few of the changes libFuzzer makes: bytes flipped, set to edge values, dropped,
// repeated, or a piece of another input spliced in.
Input Mutate(const Input& from, const std::vector<Input>& all, std::mt19937& rng) {
  Input out = from;
  const int changes = 1 + static_cast<int>(rng() % 8);
  for (int c = 0; c < changes; ++c) {
    const size_t at = out.empty() ? 0 : rng() % out.size();
    switch (rng() % 6) {
      case 0:
        if (!out.empty()) out[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
        break;
      case 1: {
        static constexpr uint8_t kEdges[] = {0, 1, 0x7F, 0x80, 0xFF, 62, 31, 30};
        if (!out.empty()) out[at] = kEdges[rng() % sizeof(kEdges)];
        break;
      }
      case 2:
        if (!out.empty()) out.erase(out.begin() + static_cast<std::ptrdiff_t>(at));
        break;
      case 3:
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), static_cast<uint8_t>(rng()));
        break;
      case 4:
        if (!out.empty()) out[at] = static_cast<uint8_t>(rng());
        break;
      default: {
        const Input& other = all[rng() % all.size()];
        if (other.empty()) break;
        const size_t from_at = rng() % other.size();
        const size_t n = std::min<size_t>(1 + rng() % 64, other.size() - from_at);
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), other.begin() + static_cast<std::ptrdiff_t>(from_at),
                   other.begin() + static_cast<std::ptrdiff_t>(from_at + n));
        break;
      }
    }
  }
  return out;
}

// The file that holds the input being run, opened once: rewriting it in place costs
// two calls per input, not a file made anew.
int g_kept = -1;

void Keep(const Input& input) {
  if (g_kept < 0) return;
  if (::ftruncate(g_kept, 0) != 0) return;
  size_t done = 0;
  while (done < input.size()) {
    const ssize_t n = ::pwrite(g_kept, input.data() + done, input.size() - done, static_cast<off_t>(done));
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

void Run(const Input& input) {
  Keep(input);
  LLVMFuzzerTestOneInput(input.data(), input.size());
}

}  // namespace

int main(int argc, char** argv) {
  long runs = 1000;
  double seconds = 60;
  std::vector<std::string> dirs;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "-runs=", 6) == 0) {
      runs = std::atol(argv[i] + 6);
    } else if (std::strncmp(argv[i], "-seconds=", 9) == 0) {
      seconds = std::atof(argv[i] + 9);
    } else {
      dirs.emplace_back(argv[i]);
    }
  }
  std::vector<Input> inputs = Load(dirs);
  if (inputs.empty()) inputs.emplace_back();
  const std::string kept = std::filesystem::path(argv[0]).filename().string() + "-failure-input";
  g_kept = ::open(kept.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const auto start = std::chrono::steady_clock::now();
  for (const Input& input : inputs) Run(input);
  std::mt19937 rng(20170);
  long done = 0;
  while (done < runs &&
         std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds) {
    Run(Mutate(inputs[rng() % inputs.size()], inputs, rng));
    ++done;
  }
  if (g_kept >= 0) ::close(g_kept);
  std::filesystem::remove(kept);
  std::printf("%zu inputs of the corpus and %ld changed ones ran\n", inputs.size(), done);
  return 0;
}
