#include "store/internal/engine.h"

#include <csignal>
#include <cstdlib>
#include <new>

#include "store/isam.h"
#include "store/internal/fileblock_ops.h"
#include "store/internal/page_pool.h"
#include "store/internal/stations.h"

namespace store {
namespace {

bool started = false;

std::vector<std::unique_ptr<Fileblock>>& OpenList() {
  static std::vector<std::unique_ptr<Fileblock>> list;
  return list;
}

// Read by the signal handler, so plain sig_atomic_t values kept beside the list.
volatile std::sig_atomic_t open_count = 0;
volatile std::sig_atomic_t pending_signal = 0;

constexpr int kClosingSignals[] = {SIGTERM, SIGHUP};
struct sigaction previous_actions[2];
bool handler_installed[2] = {false, false};

int SignalSlot(int sig) { return sig == SIGTERM ? 0 : 1; }

void RestorePreviousAction(int sig) {
  int slot = SignalSlot(sig);
  if (handler_installed[slot]) sigaction(sig, &previous_actions[slot], nullptr);
}

bool IsHandlerFunction(const struct sigaction& action) {
  if (action.sa_flags & SA_SIGINFO) return action.sa_sigaction != nullptr;
  return action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
}

// Async-signal-safe: it records the signal, or gives it back to the previous disposition.
// A handler that was there before (a console's that restores the terminal at its next
// wait, say) still hears of the signal.
void OnClosingSignal(int sig, siginfo_t* info, void* context) {
  if (open_count == 0 || pending_signal != 0) {
    RestorePreviousAction(sig);
    raise(sig);  // delivered when this handler returns
    return;
  }
  pending_signal = sig;
  const struct sigaction& previous = previous_actions[SignalSlot(sig)];
  if (!IsHandlerFunction(previous)) return;
  if (previous.sa_flags & SA_SIGINFO) {
    previous.sa_sigaction(sig, info, context);
  } else {
    previous.sa_handler(sig);
  }
}

void AtExitHook() { CloseAllAtExit(); }

}  // namespace

bool StoreStarted() { return started; }
void SetStoreStarted(bool value) { started = value; }

bool IsOpenHandle(const Fileblock* handle) {
  if (handle == nullptr) return false;
  for (const auto& fb : OpenList()) {
    if (fb.get() == handle) return fb->mark == kValidityMark;
  }
  return false;
}

Status AdoptOpenFileblock(std::unique_ptr<Fileblock> fb) {
  try {
    OpenList().push_back(std::move(fb));
  } catch (const std::bad_alloc&) {
    return Status(kErrNoOpenMemory);
  }
  open_count = static_cast<std::sig_atomic_t>(OpenList().size());
  return Status::Ok();
}

std::unique_ptr<Fileblock> ReleaseOpenFileblock(const Fileblock* fb) {
  auto& list = OpenList();
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->get() != fb) continue;
    std::unique_ptr<Fileblock> owned = std::move(*it);
    list.erase(it);
    open_count = static_cast<std::sig_atomic_t>(list.size());
    return owned;
  }
  return nullptr;
}

std::vector<Fileblock*> OpenFileblocks() {
  std::vector<Fileblock*> result;
  for (const auto& fb : OpenList()) result.push_back(fb.get());
  return result;
}

void InstallClosingAtExit() {
  static bool hook_registered = false;
  if (!hook_registered) {
    hook_registered = true;
    OpenList();  // constructed before the hook is registered, so destroyed after it runs
    std::atexit(AtExitHook);
  }
  // At every start, not only the first: a handler installed since an earlier start (by the
  // program, or a console started later) becomes the one ours passes the signal on to.
  for (int sig : kClosingSignals) {
    int slot = SignalSlot(sig);
    struct sigaction current {};
    if (sigaction(sig, nullptr, &current) != 0) continue;
    if ((current.sa_flags & SA_SIGINFO) && current.sa_sigaction == OnClosingSignal) continue;
    if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_sigaction = OnClosingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;  // no SA_RESTART: a blocked key wait wakes up to poll
    previous_actions[slot] = current;
    if (sigaction(sig, &action, nullptr) == 0) handler_installed[slot] = true;
  }
}

void CloseAllAtExit() {
  for (Fileblock* fb : OpenFileblocks()) {
    Fileblock* handle = fb;
    (void)CloseFileblock(handle);
  }
}

int PendingTerminationSignal() { return pending_signal; }

void TerminateForPendingSignal() {
  int sig = pending_signal;
  if (sig == 0) return;
  CloseAllAtExit();
  RestorePreviousAction(sig);
  raise(sig);
  pending_signal = 0;
}

}  // namespace store
