// Ctrl-C (SIGINT), SIGTERM and SIGHUP ask archery-tool to stop at the next point where
// nothing is half done: after the row in hand, or in a read that waits for input.
//
// The handlers only record the signal (the first one that came). The commands look at
// StopSignal() between rows; the CSV input waits for its bytes in WaitReadable, which a
// stop signal wakes even when the input is a pipe that stays silent. A command that stops
// closes the fileblock as after any row, tells its summary and ends with 128 + the signal.
//
// InstallStopSignals is called once by main before the record store starts (the store
// passes SIGTERM and SIGHUP on to handlers that were there before it). A signal ignored
// when the program started (nohup) stays ignored. Tests call RequestStop to simulate one.
#pragma once

#include <signal.h>

#include <chrono>
#include <string>

namespace tool {

void InstallStopSignals();
// 0, or the signal that asked to stop.
int StopSignal();
void RequestStop(int signal);
void ClearStopSignal();
// "SIGINT", "SIGTERM", "SIGHUP", else "signal N".
std::string SignalName(int signal);

// Waits until fd has bytes to read (or its end, or an error) and returns true; false
// when a stop signal came first or comes while waiting.
bool WaitReadable(int fd);

// Holds the stop signals back from the calling thread, and from the threads it starts
// meanwhile, until the object ends: a command that runs threads of its own (serve) takes
// them on its own thread alone, in SleepUnlessStopped, which then wakes at once.
class StopSignalsHeld {
 public:
  StopSignalsHeld();
  ~StopSignalsHeld();
  StopSignalsHeld(const StopSignalsHeld&) = delete;
  StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

 private:
  sigset_t before_;
};

// Sleeps for time, or until a stop signal comes (or had come): false then.
bool SleepUnlessStopped(std::chrono::milliseconds time);

}  // namespace tool
