#include "ProcessEndWait.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string>
#include <thread>

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/FileDescriptor.h"

namespace fotolode::relaunch {
namespace {

using Clock = std::chrono::steady_clock;

// Through the system call itself: the C library's wrapper is newer than some systems, and a
// kernel without the call answers ENOSYS, which falls back to polling.
int openProcess(pid_t processId) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, processId, 0));
#else
  errno = ENOSYS;
  return -1;
#endif
}

// The state letter of /proc/<pid>/stat, which follows the command name in parentheses.
char processState(pid_t processId) {
  std::ifstream stat("/proc/" + std::to_string(processId) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return '\0';
  std::size_t close = line.rfind(')');
  if (close == std::string::npos || close + 2 >= line.size()) return '\0';
  return line[close + 2];
}

}  // namespace

bool ProcessEndWait::isRunning(pid_t processId) {
  // EPERM: there, but another user's.
  if (::kill(processId, 0) != 0 && errno != EPERM) return false;
  char state = processState(processId);
  return state != 'Z' && state != 'X';
}

ProcessEndWait::Outcome ProcessEndWait::waitForEnd(pid_t processId, std::chrono::milliseconds timeout, Method method,
                                                   std::chrono::milliseconds pollInterval) {
  const Clock::time_point deadline = Clock::now() + timeout;
  if (method == Method::Automatic) {
    FileDescriptor process(openProcess(processId));
    if (!process && errno == ESRCH) return Outcome::Ended;
    if (process) {
      // Readable once the process has ended, zombie or not.
      while (true) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() < 0) return Outcome::TimedOut;
        pollfd watch{process.get(), POLLIN, 0};
        int ready = ::poll(&watch, 1, static_cast<int>(std::min<long long>(left.count(), 60'000)));
        if (ready > 0) return Outcome::Ended;
        if (ready < 0 && errno != EINTR) break;  // fall back to polling
      }
    }
  }
  const auto interval = std::max(pollInterval, kMinimumPollInterval);
  while (isRunning(processId)) {
    if (Clock::now() >= deadline) return Outcome::TimedOut;
    std::this_thread::sleep_for(std::min<Clock::duration>(
        interval, std::max<Clock::duration>(deadline - Clock::now(), Clock::duration::zero())));
  }
  return Outcome::Ended;
}

}  // namespace fotolode::relaunch
