#include "platform/TemporaryFileCleanup.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <signal.h>
#include <unistd.h>

#include "platform/SignalSafeTreeRemoval.h"

namespace fotolode {
namespace {

enum SlotState : int { kFree = 0, kBusy = 1, kReady = 2 };
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slots without a lock");

struct Slot {
  std::atomic<int> state{kFree};
  // The folder is removed with everything in it; there is no file.
  bool tree = false;
  char file[TemporaryFileCleanup::kMaximumPath] = {};
  char folder[TemporaryFileCleanup::kMaximumPath] = {};
};

std::array<Slot, TemporaryFileCleanup::kSlots> gSlots;

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction gPrevious[3];

int signalIndex(int signal) {
  for (int i = 0; i < 3; ++i) {
    if (kSignals[i] == signal) return i;
  }
  return -1;
}

void onSignal(int signal, siginfo_t* info, void* context) {
  int savedErrno = errno;
  TemporaryFileCleanup::removeAllNow();
  errno = savedErrno;
  int index = signalIndex(signal);
  if (index < 0) return;
  const struct sigaction& previous = gPrevious[index];
  if (previous.sa_flags & SA_SIGINFO) {
    if (previous.sa_sigaction) previous.sa_sigaction(signal, info, context);
    return;
  }
  if (previous.sa_handler == SIG_IGN) return;
  if (previous.sa_handler != SIG_DFL) {
    previous.sa_handler(signal);
    return;
  }
  // The default action, from the signal itself: whoever waits for the program sees it end by
  // that signal, as it would have without this handler. The signal is blocked while the handler
  // runs, so it acts once the handler returns.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  raise(signal);
}

void installOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::atexit([] { TemporaryFileCleanup::removeAllNow(); });
    for (int i = 0; i < 3; ++i) {
      // A signal ignored from the start (nohup, or a shell that runs the program in the
      // background) is left ignored: it must neither end the program nor remove its files.
      struct sigaction current {};
      if (sigaction(kSignals[i], nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
          current.sa_handler == SIG_IGN) {
        continue;
      }
      struct sigaction action {};
      action.sa_sigaction = &onSignal;
      action.sa_flags = SA_SIGINFO | SA_RESTART;
      sigemptyset(&action.sa_mask);
      for (int other : kSignals) sigaddset(&action.sa_mask, other);
      sigaction(kSignals[i], &action, &gPrevious[i]);
    }
  });
}

}  // namespace

namespace {

std::optional<std::size_t> claimSlot(std::string_view file, std::string_view folder, bool tree) {
  for (std::size_t i = 0; i < gSlots.size(); ++i) {
    int expected = kFree;
    if (!gSlots[i].state.compare_exchange_strong(expected, kBusy)) continue;
    std::memcpy(gSlots[i].file, file.data(), file.size());
    gSlots[i].file[file.size()] = '\0';
    std::memcpy(gSlots[i].folder, folder.data(), folder.size());
    gSlots[i].folder[folder.size()] = '\0';
    gSlots[i].tree = tree;
    gSlots[i].state.store(kReady);
    return i;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::size_t> TemporaryFileCleanup::add(std::string_view file, std::string_view folder) {
  if (file.empty() || file.size() >= kMaximumPath || folder.size() >= kMaximumPath) return std::nullopt;
  installOnce();
  return claimSlot(file, folder, false);
}

std::optional<std::size_t> TemporaryFileCleanup::addFolder(std::string_view folder) {
  if (folder.empty() || folder.size() >= kMaximumPath) return std::nullopt;
  installOnce();
  return claimSlot("", folder, true);
}

void TemporaryFileCleanup::remove(std::size_t slot) {
  if (slot >= gSlots.size()) return;
  int expected = kReady;
  if (!gSlots[slot].state.compare_exchange_strong(expected, kBusy)) return;
  gSlots[slot].file[0] = '\0';
  gSlots[slot].folder[0] = '\0';
  gSlots[slot].state.store(kFree);
}

void TemporaryFileCleanup::removeAllNow() {
  for (Slot& slot : gSlots) {
    // unlink and rmdir are async-signal-safe; a slot being filled or emptied is skipped.
    if (slot.state.load() != kReady) continue;
    if (slot.tree) {
      SignalSafeTreeRemoval::removeNow(slot.folder);
      continue;
    }
    ::unlink(slot.file);
    if (slot.folder[0] != '\0') ::rmdir(slot.folder);
  }
}

}  // namespace fotolode
