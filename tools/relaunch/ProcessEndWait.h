#pragma once

#include <chrono>

#include <sys/types.h>

namespace fotolode::relaunch {

// Waits for a process that is not a child of this one to end.
class ProcessEndWait {
 public:
  enum class Method {
    Automatic,  // a process file descriptor (pidfd_open) where the kernel has one, else polling
    Polling,
  };
  enum class Outcome { Ended, TimedOut };

  // Polling asks no more often than this, so a waiting tool costs next to nothing.
  static constexpr std::chrono::milliseconds kMinimumPollInterval{50};

  static Outcome waitForEnd(pid_t processId, std::chrono::milliseconds timeout, Method method = Method::Automatic,
                            std::chrono::milliseconds pollInterval = kMinimumPollInterval);

  // Whether the process is still there: a process that has ended but whose parent has not yet
  // collected it (a zombie) has ended.
  static bool isRunning(pid_t processId);
};

}  // namespace fotolode::relaunch
