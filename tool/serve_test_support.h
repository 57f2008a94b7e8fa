// archery-tool serve run as the built program on a test's club folder, listening on a
// free port of the loopback address, for the tests that talk to it over HTTP. Its
// standard output and error go to a file in the folder; the object ends it (SIGTERM)
// when it goes. For *_test.cpp files.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tool/tool_test_support.h"

namespace tool::testing {

class ServedClub {
 public:
  // Starts serve in dir with the options given after "serve"; waits up to 10 s for it
  // to tell its address (or to end).
  ServedClub(const ToolDirectory& dir, std::vector<std::string> options) : log_(dir.File("serve.log")) {
    const std::string binary = ToolBinary();
    const std::string folder = dir.path();
    std::vector<std::string> args = {"archery-tool", "-C", folder, "serve", "--listen", "127.0.0.1:0"};
    args.insert(args.end(), options.begin(), options.end());
    std::remove(log_.c_str());  // a log of an earlier serve in the folder would tell its port
    pid_ = fork();
    if (pid_ == 0) {
      if (freopen(log_.c_str(), "w", stdout) == nullptr || dup2(fileno(stdout), STDERR_FILENO) < 0) _exit(126);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(binary.c_str(), argv.data());
      _exit(127);
    }
    const std::regex address(R"(http://127\.0\.0\.1:(\d+)/)");
    for (int i = 0; i < 200 && port_ == 0 && !Ended(); ++i) {
      std::smatch found;
      const std::string said = Said();
      if (std::regex_search(said, found, address)) port_ = static_cast<std::uint16_t>(std::stoi(found[1]));
      if (port_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ~ServedClub() { Stop(SIGTERM); }

  std::uint16_t port() const { return port_; }  // 0: it never told one
  std::string Said() const {
    std::ifstream in(log_);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Ended by itself (exit_code then set)?
  bool Ended() {
    if (exit_code_) return true;
    int status = 0;
    if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) exit_code_ = Code(status);
    return exit_code_.has_value();
  }
  // Sends the signal and waits up to 10 s for the end; the exit status, -1 if it did not end.
  int Stop(int signal) {
    if (Ended()) return *exit_code_;
    if (pid_ <= 0) return -1;  // never started: kill() must not be given 0 or -1
    kill(pid_, signal);
    for (int i = 0; i < 200 && !Ended(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (Ended()) return *exit_code_;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    exit_code_ = -1;
    return -1;
  }
  pid_t pid() const { return pid_; }

 private:
  static int Code(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

  std::string log_;
  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
  std::optional<int> exit_code_;
};

}  // namespace tool::testing
