#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "CommandLine.h"

namespace fotolode::cli {

// One run of the tool in-process: its exit status and what it wrote to each stream.
struct CliRun {
  int status;
  std::string out;
  std::string err;
};

inline CliRun run(std::vector<std::string> arguments) {
  std::ostringstream out;
  std::ostringstream err;
  int status = runCommandLine(arguments, out, err);
  return {status, out.str(), err.str()};
}

}  // namespace fotolode::cli
