// Placeholder until the ncurses device lands: a console without input.
#include "console/terminal.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace console {
namespace {

class PendingDevice : public ConsoleDevice {
 public:
  void Show(const Screen&) override {}
  void Pump(int timeout_ms, std::deque<InputEvent>&) override {
    if (timeout_ms < 0) {
      std::fputs("console: the terminal is not available yet\n", stderr);
      std::exit(1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
  }
  std::int64_t NowMs() override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
  void Tone(int) override {}
  void ToneOff() override {}
  bool MousePresent() const override { return false; }
  void SetMouseEvents(bool) override {}
  int VideoMode() const override { return 3; }
};

}  // namespace

TerminalConsole::TerminalConsole() : TerminalConsole(TerminalOptions{}) {}

TerminalConsole::TerminalConsole(const TerminalOptions&)
    : console_(std::make_unique<Console>(std::make_unique<PendingDevice>())),
      previous_(InstallConsole(console_.get())) {}

TerminalConsole::~TerminalConsole() { InstallConsole(previous_); }

void TerminalConsole::SetShutdownProc(std::function<void(int)>) {}

}  // namespace console
