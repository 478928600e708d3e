#pragma once

#include <filesystem>

namespace fotolode::relaunch {

// Starts a program in a session of its own, so it outlives the tool and no terminal the tool had
// can stop it; its standard input is /dev/null and its working folder the root.
class DetachedStart {
 public:
  // 0, or the errno value of why the program could not be started.
  static int start(const std::filesystem::path& executable);
};

}  // namespace fotolode::relaunch
