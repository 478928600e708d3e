#pragma once

#include <cstdlib>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fotolode::bench {

struct ChildRun {
  double seconds = 0;
  long peakKilobytes = 0;
  int status = -1;
};

// Runs `body` in a child process, so its peak memory is its own. The body measures the time it
// cares about and returns it (negative on failure); the parent gets it through a pipe.
template <typename Body>
ChildRun inChild(Body body) {
  int channel[2];
  if (::pipe(channel) != 0) return {};
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(channel[0]);
    double seconds = body();
    ssize_t wrote = ::write(channel[1], &seconds, sizeof seconds);
    std::_Exit(wrote == sizeof seconds && seconds >= 0 ? 0 : 1);
  }
  ::close(channel[1]);
  ChildRun run;
  if (::read(channel[0], &run.seconds, sizeof run.seconds) != sizeof run.seconds) run.seconds = -1;
  ::close(channel[0]);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  run.peakKilobytes = usage.ru_maxrss;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace fotolode::bench
