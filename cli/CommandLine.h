#pragma once

#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "Command.h"

namespace fotolode::cli {

// Every sub-command, in the order the help lists them.
std::span<const Command> commands();
const Command* findCommand(std::string_view name);

// The whole tool, arguments after the program name, for main() and the tests.
int runCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace fotolode::cli
