// What the whole-process benchmarks share: a process of a line (archery-tool or the
// sqlite3 shell) run to its end, timed from its start to its exit, with its peak resident
// set; the peer's table of participants and its five indexes; a file written whole.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace bench_support {

// The participants' table in SQLite, the five indexes as ours: by name (no two alike),
// by total (highest first), by city, by class and by club.
inline constexpr const char* kTable =
    "CREATE TABLE participants(last_name TEXT, first_name TEXT, address TEXT, city TEXT,\n"
    "  province TEXT, postal_code TEXT, telephone TEXT, home_club TEXT, category TEXT,\n"
    "  class TEXT, sponsored TEXT, company TEXT, score1 INTEGER, score2 INTEGER,\n"
    "  score3 INTEGER, score4 INTEGER);\n";
inline constexpr const char* kIndexes =
    "CREATE UNIQUE INDEX by_name ON participants(last_name, first_name);\n"
    "CREATE INDEX by_total ON participants((score1 + score2 + score3 + score4) DESC);\n"
    "CREATE INDEX by_city ON participants(city);\n"
    "CREATE INDEX by_class ON participants(class);\n"
    "CREATE INDEX by_club ON participants(home_club);\n";

inline void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

struct ProcessRun {
  double seconds = -1;  // < 0: the program failed
  double peak_mib = 0;
};

// Runs argv to its end, stdin from `input` when given, stdout to `output` (else
// /dev/null), stderr to /dev/null: its wall time and peak resident set. archery-tool
// (`ours`) may exit 1 (rows refused, or a remove of a name not there: the benchmarks
// check the counts afterwards); sqlite3 -bail exits 1 on an error, which fails the run.
inline ProcessRun Run(const std::vector<std::string>& argv, bool ours, const std::string& input = "",
                      const std::string& output = "") {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    if (!input.empty() && freopen(input.c_str(), "r", stdin) == nullptr) _exit(126);
    if (freopen(output.empty() ? "/dev/null" : output.c_str(), "w", stdout) == nullptr ||
        freopen("/dev/null", "w", stderr) == nullptr) {
      _exit(126);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  ProcessRun run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peak_mib = static_cast<double>(usage.ru_maxrss) / 1024;
  if (!WIFEXITED(status) || WEXITSTATUS(status) > (ours ? 1 : 0)) run.seconds = -1;
  return run;
}

}  // namespace bench_support
