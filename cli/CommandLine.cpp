#include "CommandLine.h"

#include "DevicesCommand.h"
#include "ExitStatus.h"
#include "ExportCommand.h"
#include "PhotosCommand.h"

namespace fotolode::cli {
namespace {

constexpr Command kCommands[] = {
    {"devices", "devices [--root DIR] [--json]", "list the devices and their backups", &runDevicesCommand},
    {"photos", "photos BACKUP_DIR [--password-file FILE] [--json]",
     "list the photos of one backup; an encrypted one is unlocked with the password on FILE's first line (- reads "
     "standard input) or, without the option, asked for on a terminal",
     &runPhotosCommand},
    {"export", "export BACKUP_DIR DEST_DIR [--password-file FILE] [--json] [PHOTO ...]",
     "export all photos of a backup, or those named (by unique path or file name), into DEST_DIR", &runExportCommand},
};

void writeHelp(std::ostream& stream) {
  stream << "usage: fotolode <command> [arguments]\n\ncommands:\n";
  for (const Command& command : kCommands) {
    stream << "  fotolode " << command.usage << "\n      " << command.summary << "\n";
  }
}

}  // namespace

std::span<const Command> commands() { return kCommands; }

const Command* findCommand(std::string_view name) {
  for (const Command& command : kCommands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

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
  if (const Command* command = findCommand(name)) {
    return command->run(std::vector<std::string>(arguments.begin() + 1, arguments.end()), {out, err});
  }
  err << "fotolode: unknown command " << name << "\n";
  writeHelp(err);
  return kUsage;
}

}  // namespace fotolode::cli
