#pragma once

#include <sys/types.h>

namespace fotolode::fixtures {

// Lets a test see, without timing anything, that another of its threads has come to wait on a
// lock: the kernel says the thread sleeps in a futex wait, which is where a blocked std::mutex or
// std::condition_variable leaves it.
class ThreadWatch {
 public:
  // The kernel's id of the calling thread, for another thread to watch.
  static pid_t currentThread();
  // Returns once the thread is asleep in a futex wait.
  static void waitUntilBlocked(pid_t thread);
};

}  // namespace fotolode::fixtures
