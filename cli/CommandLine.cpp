#include "CommandLine.h"

#include "DevicesCommand.h"
#include "ExitStatus.h"

namespace fotolode::cli {
namespace {

constexpr Command kCommands[] = {
    {"devices", "devices [--root DIR] [--json]", "list the devices and their backups", &runDevicesCommand},
};

void writeHelp(std::ostream& stream) {
  stream << "usage: fotolode <command> [arguments]\n\ncommands:\n";
  for (const Command& command : kCommands) {
    stream << "  fotolode " << command.usage << "\n      " << command.summary << "\n";
  }
}

}  // namespace

std::span<const Command> commands() { return kCommands; }

int usageError(const Command& command, CommandStreams streams, const std::string& problem) {
  if (!problem.empty()) streams.err << "fotolode " << command.name << ": " << problem << "\n";
  streams.err << "usage: fotolode " << command.usage << "\n";
  return kUsage;
}

int runCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  if (arguments.empty()) {
    writeHelp(err);
    return kUsage;
  }
  const std::string& name = arguments.front();
  if (name == "help" || name == "--help" || name == "-h") {
    writeHelp(out);
    return kSuccess;
  }
  for (const Command& command : kCommands) {
    if (command.name == name) {
      return command.run(std::vector<std::string>(arguments.begin() + 1, arguments.end()), {out, err});
    }
  }
  err << "fotolode: unknown command " << name << "\n";
  writeHelp(err);
  return kUsage;
}

}  // namespace fotolode::cli
