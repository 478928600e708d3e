/*
 * Launches a program with posix_spawn from an attribute set and a list of file actions, both set
 * up first and destroyed again before the result is returned. Errors come back as return values,
 * the way posix_spawn itself reports them, not through errno.
 */
#include "DetachedStart.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>

extern char** environ;

namespace fotolode::relaunch {

int DetachedStart::start(const std::filesystem::path& executable) {
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  if (int error = ::posix_spawnattr_init(&attributes); error != 0) return error;
  if (int error = ::posix_spawn_file_actions_init(&actions); error != 0) {
    ::posix_spawnattr_destroy(&attributes);
    return error;
  }
  // Blocked and ignored signals survive an exec, so the child gets an empty mask and the default
  // action for the full set.
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  ::posix_spawnattr_setsigmask(&attributes, &none);
  ::posix_spawnattr_setsigdefault(&attributes, &all);
  ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_addchdir_np(&actions, "/");

  std::string program = executable.string();
  char* arguments[] = {program.data(), nullptr};
  pid_t child = 0;
  int error = ::posix_spawn(&child, program.c_str(), &actions, &attributes, arguments, environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attributes);
  return error;
}

}  // namespace fotolode::relaunch
