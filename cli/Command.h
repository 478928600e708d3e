#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace fotolode::cli {

struct CommandStreams {
  std::ostream& out;
  std::ostream& err;
};

// One sub-command of the tool: its name, its usage line and what runs it.
struct Command {
  std::string_view name;
  std::string_view usage;  // after "fotolode "
  std::string_view summary;
  // The command's own options, one "  --name  what it does" line each, for its --help.
  std::string_view options;
  int (*run)(const std::vector<std::string>& arguments, CommandStreams streams);
};

// Writes "usage: fotolode <usage>" to standard error and answers the usage exit status.
int usageError(const Command& command, CommandStreams streams, const std::string& problem);

}  // namespace fotolode::cli
