#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>

#include "platform/Result.h"

namespace fotolode::relaunch {

// What the relaunch tool was asked: the program of a bundle to start once a process has ended.
struct RelaunchRequest {
  std::filesystem::path bundle;
  std::filesystem::path executable;
  pid_t processId = 0;

  // From the two arguments after the program's name: the bundle's path and the process id as
  // decimal text. Anything else gives the one line that says why it was refused.
  static Result<RelaunchRequest, std::string> parse(const std::vector<std::string>& arguments);
  // A positive decimal number within the range of process ids, digits only (no sign, no blanks).
  static bool parseProcessId(const std::string& text, pid_t& processId);
};

}  // namespace fotolode::relaunch
