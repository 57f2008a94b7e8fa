#include "tool/stop_signals.h"

#include <poll.h>
#include <signal.h>

#include <cerrno>

namespace tool {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t stop_signal = 0;

void OnStopSignal(int signal) {
  if (stop_signal == 0) stop_signal = signal;
}

sigset_t StopSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : kStopSignals) sigaddset(&set, s);
  return set;
}

}  // namespace

void InstallStopSignals() {
  for (const int s : kStopSignals) {
    struct sigaction current {};
    if (sigaction(s, nullptr, &current) != 0) continue;
    if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // the waits that must wake use ppoll, which never restarts
    sigaction(s, &action, nullptr);
  }
}

int StopSignal() { return stop_signal; }

void RequestStop(int signal) { OnStopSignal(signal); }

void ClearStopSignal() { stop_signal = 0; }

std::string SignalName(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "signal " + std::to_string(signal);
  }
}

bool WaitReadable(int fd) {
  // The stop signals are held back from the test of the flag until ppoll waits, which
  // lets them in atomically: one that comes in between cannot be missed.
  const sigset_t stops = StopSet();
  sigset_t before;
  sigprocmask(SIG_BLOCK, &stops, &before);
  while (stop_signal == 0) {
    pollfd p{fd, POLLIN, 0};
    const int rc = ppoll(&p, 1, nullptr, &before);
    if (rc > 0 || (rc < 0 && errno != EINTR)) break;  // readable, or an error read() will tell
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return stop_signal == 0;
}

StopSignalsHeld::StopSignalsHeld() {
  const sigset_t stops = StopSet();
  pthread_sigmask(SIG_BLOCK, &stops, &before_);
}

StopSignalsHeld::~StopSignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

bool SleepUnlessStopped(std::chrono::milliseconds time) {
  // As in WaitReadable: tested with the signals held back, let in by ppoll alone.
  const sigset_t stops = StopSet();
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &stops, &before);
  sigset_t waiting = before;
  for (const int s : kStopSignals) sigdelset(&waiting, s);
  if (stop_signal == 0) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time);
    const timespec wait{static_cast<time_t>(seconds.count()),
                        static_cast<long>(std::chrono::nanoseconds(time - seconds).count())};
    ppoll(nullptr, 0, &wait, &waiting);
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return stop_signal == 0;
}

}  // namespace tool
