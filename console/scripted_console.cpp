#include "console/scripted_console.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <variant>

#include "text/cp437.h"

namespace console {

// The device behind a ScriptedConsole: hands out the script's steps as input
// and keeps virtual time.
class ScriptDevice : public ConsoleDevice {
 public:
  struct Step {
    std::variant<InputEvent, int, std::function<void()>> what;  // event, wait (ms), callback
  };

  void Show(const Screen& screen) override { screen_ = &screen; }

  void Pump(int timeout_ms, PumpFor why, std::deque<InputEvent>& events) override {
    const std::size_t before = events.size();
    if (timeout_ms == 0) {
      ++now_ms_;  // a poll lets time pass, so that polling loops see the script's waits end
    }
    const std::int64_t deadline = timeout_ms < 0 ? -1 : now_ms_ + timeout_ms;
    wait_ended_ = false;
    for (;;) {
      TakeDueSteps(events, timeout_ms < 0, why, before);
      if (events.size() > before) {
        idle_polls_ = 0;
        return;
      }
      if (!HasSteps()) {
        if (timeout_ms < 0) {
          Exhausted(events);
          return;
        }
        if (++idle_polls_ > kMaxIdlePolls) RanOut("polled for input 10000 times");
        now_ms_ = deadline;
        return;
      }
      // A callback that waits for the input before it to be read: nothing more comes
      // now, but the time asked for passes (a Pause with keys typed ahead ends).
      if (!std::holds_alternative<int>(steps_.front().what)) {
        if (deadline >= 0) now_ms_ = std::max(now_ms_, deadline);
        return;
      }
      // The next step is a wait: let time run to its end or to the deadline.
      const std::int64_t due = wait_until_;
      if (deadline >= 0 && due > deadline) {
        now_ms_ = deadline;
        return;
      }
      now_ms_ = std::max(now_ms_, due);
    }
  }

  std::int64_t NowMs() override { return now_ms_; }
  void Tone(int hertz) override { tones_.push_back(hertz); }
  void ToneOff() override { ++tone_offs_; }
  bool MousePresent() const override { return mouse_present_; }
  void SetMouseEvents(bool on) override { mouse_reporting_ = on; }
  int VideoMode() const override { return video_mode_; }

  void Add(Step step) { steps_.push_back(std::move(step)); ++added_; }

  // Whether a step is left, once the maker of more steps has had its turn.
  bool HasSteps() {
    if (steps_.empty() && more_) {
      const std::size_t added = added_;
      if (!more_() || added_ == added) more_ = nullptr;
    }
    return !steps_.empty();
  }

  // At the end of the test: a Then still in the script has checked nothing.
  void CheckEveryCallbackRan() {
    for (const Step& step : steps_) {
      if (std::holds_alternative<std::function<void()>>(step.what)) {
        Fail("a Then callback was never run: after " + std::to_string(taken_) +
             " steps the code under test stopped asking for input");
      }
    }
  }

  std::deque<Step> steps_;
  std::size_t added_ = 0;
  std::size_t taken_ = 0;
  std::vector<int> tones_;
  int tone_offs_ = 0;
  bool mouse_present_ = true;
  bool mouse_reporting_ = false;
  int video_mode_ = 3;
  std::optional<KeyWord> exhausted_key_;
  std::function<bool()> more_;  // makes more steps when the script runs out

 private:
  static constexpr int kMaxIdlePolls = 10000;
  static constexpr int kMaxExhaustedKeys = 1000;

  // Moves the steps that are due into events and runs the callbacks that are due;
  // stops at a wait that has not ended and at a callback that must wait.
  void TakeDueSteps(std::deque<InputEvent>& events, bool blocking, PumpFor why,
                    std::size_t before) {
    while (HasSteps()) {
      Step& step = steps_.front();
      if (auto* wait = std::get_if<int>(&step.what)) {
        if (wait_until_ < 0) wait_until_ = now_ms_ + *wait;
        if (now_ms_ < wait_until_) return;
        wait_until_ = -1;
        wait_ended_ = true;
        Pop();
        continue;
      }
      if (auto* event = std::get_if<InputEvent>(&step.what)) {
        events.push_back(*event);
        Pop();
        continue;
      }
      // A callback waits until the code under test has read the input before it. A
      // blocking wait that this queue cannot answer (a click wanted, only keys left)
      // would wait for ever: the script's order does not match the code's reads.
      if (!events.empty()) {
        if (blocking && events.size() == before) {
          Fail("after " + std::to_string(taken_) +
               " steps the code under test waits for a click while keys placed before a Then"
               " are unread; put the Then after the click");
        }
        return;
      }
      // While the code only lets time pass (a beep, a timed message) it is still busy
      // with the last input: the callback waits for its next wait for input, unless
      // the script's own time, a Wait placed before it, ran out during this pause.
      if (why == PumpFor::kTime && !wait_ended_) return;
      std::function<void()> callback = std::move(std::get<std::function<void()>>(step.what));
      Pop();
      callback();  // may add steps and read the screen
    }
  }

  void Pop() {
    steps_.pop_front();
    ++taken_;
  }

  void Exhausted(std::deque<InputEvent>& events) {
    if (!exhausted_key_) RanOut("waited for input");
    if (++exhausted_reads_ > kMaxExhaustedKeys) RanOut("read the exhausted-script key 1000 times");
    InputEvent e;
    e.key = *exhausted_key_;
    events.push_back(e);
  }

  [[noreturn]] void RanOut(const char* what) {
    Fail("the script ran out after " + std::to_string(taken_) + " steps, and the code under test " +
         what);
  }

  [[noreturn]] void Fail(const std::string& what) {
    std::fflush(stdout);  // the test's own messages first
    std::fprintf(stderr, "\nScriptedConsole: %s.\nThe screen at that moment:\n", what.c_str());
    if (screen_ != nullptr) {
      for (int row = 1; row <= kScreenRows; ++row) {
        std::fprintf(stderr, "%2d|%s|\n", row, text::ScreenToUtf8(screen_->RowText(row)).c_str());
      }
    }
    std::fflush(stderr);
    std::abort();
  }

  const Screen* screen_ = nullptr;
  std::int64_t now_ms_ = 0;
  std::int64_t wait_until_ = -1;
  bool wait_ended_ = false;  // a wait step ended during the current Pump
  int idle_polls_ = 0;
  int exhausted_reads_ = 0;
};

namespace {

InputEvent KeyEvent(KeyWord key) {
  InputEvent e;
  e.key = key;
  return e;
}

InputEvent Mouse(MouseEvent::Type type, int column, int row, std::uint8_t buttons) {
  InputEvent e;
  e.kind = InputEvent::Kind::kMouse;
  e.mouse = MouseEvent{type, buttons, column, row};
  return e;
}

}  // namespace

ScriptedConsole::ScriptedConsole() {
  auto device = std::make_unique<ScriptDevice>();
  device_ = device.get();
  console_ = std::make_unique<Console>(std::move(device));
  previous_ = InstallConsole(console_.get());
}

ScriptedConsole::~ScriptedConsole() {
  device_->CheckEveryCallbackRan();
  InstallConsole(previous_);
}

ScriptedConsole& ScriptedConsole::Key(KeyWord key) {
  device_->Add({KeyEvent(key)});
  return *this;
}

ScriptedConsole& ScriptedConsole::Keys(std::initializer_list<KeyWord> keys) {
  for (KeyWord key : keys) Key(key);
  return *this;
}

ScriptedConsole& ScriptedConsole::Text(std::string_view cp437) {
  for (char c : cp437) Key(KeyWordForChar(static_cast<std::uint8_t>(c)));
  return *this;
}

ScriptedConsole& ScriptedConsole::Utf8(std::string_view utf8) { return Text(text::Utf8ToScreen(utf8)); }

ScriptedConsole& ScriptedConsole::Click(int column, int row, std::uint8_t buttons) {
  device_->Add({Mouse(MouseEvent::Type::kClick, column, row, buttons)});
  return *this;
}

ScriptedConsole& ScriptedConsole::Press(int column, int row, std::uint8_t buttons) {
  device_->Add({Mouse(MouseEvent::Type::kPress, column, row, buttons)});
  return *this;
}

ScriptedConsole& ScriptedConsole::Release(int column, int row) {
  device_->Add({Mouse(MouseEvent::Type::kRelease, column, row, 0)});
  return *this;
}

ScriptedConsole& ScriptedConsole::Wheel(int column, int row, bool up) {
  device_->Add({Mouse(up ? MouseEvent::Type::kWheelUp : MouseEvent::Type::kWheelDown, column, row, 0)});
  return *this;
}

ScriptedConsole& ScriptedConsole::Move(int column, int row) {
  device_->Add({Mouse(MouseEvent::Type::kMotion, column, row, 0)});
  return *this;
}

ScriptedConsole& ScriptedConsole::Wait(int milliseconds) {
  device_->Add({milliseconds});
  return *this;
}

ScriptedConsole& ScriptedConsole::Then(std::function<void()> callback) {
  device_->Add({std::move(callback)});
  return *this;
}

ScriptedConsole& ScriptedConsole::MoreSteps(std::function<bool()> more) {
  device_->more_ = std::move(more);
  return *this;
}

void ScriptedConsole::SetExhaustedKey(KeyWord key) { device_->exhausted_key_ = key; }
void ScriptedConsole::SetVideoMode(int mode) { device_->video_mode_ = mode; }
void ScriptedConsole::SetMousePresent(bool present) { device_->mouse_present_ = present; }
bool ScriptedConsole::Exhausted() const { return device_->steps_.empty() && !device_->more_; }
std::size_t ScriptedConsole::Remaining() const { return device_->steps_.size(); }

std::string ScriptedConsole::RowText(int row) const { return screen().RowText(row); }
std::string ScriptedConsole::RowUtf8(int row) const { return text::ScreenToUtf8(screen().RowText(row)); }
std::string ScriptedConsole::RowAttrs(int row) const { return screen().RowAttrs(row); }
std::string ScriptedConsole::AttrRuns(int row) const { return screen().AttrRuns(row); }

std::string ScriptedConsole::ScreenUtf8() const {
  std::string out;
  for (int row = 1; row <= kScreenRows; ++row) out += RowUtf8(row) + "\n";
  return out;
}

const std::vector<int>& ScriptedConsole::Tones() const { return device_->tones_; }
int ScriptedConsole::ToneOffs() const { return device_->tone_offs_; }
bool ScriptedConsole::MouseReporting() const { return device_->mouse_reporting_; }

}  // namespace console
