#include "ThreadWatch.h"

#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

namespace fotolode::fixtures {
namespace {

std::string readTaskFile(pid_t thread, const char* name) {
  std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/" + name);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Sleeping, as opposed to running or being about to run.
bool asleep(pid_t thread) {
  std::string stat = readTaskFile(thread, "stat");
  std::size_t end = stat.rfind(')');  // the name in parentheses may hold anything
  return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'S';
}

// In the futex system call; the file gives the call's number first.
bool inFutexWait(pid_t thread) {
  std::istringstream syscall(readTaskFile(thread, "syscall"));
  long number = -1;
  syscall >> number;
  return number == SYS_futex;
}

}  // namespace

pid_t ThreadWatch::currentThread() {
  return static_cast<pid_t>(::syscall(SYS_gettid));
}

void ThreadWatch::waitUntilBlocked(pid_t thread) {
  while (!(asleep(thread) && inFutexWait(thread) && asleep(thread))) std::this_thread::yield();
}

}  // namespace fotolode::fixtures
