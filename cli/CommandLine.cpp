/*
 * Turns the arguments into one run of a sub-command and an exit status. runCommandLine takes
 * --verbose out first and sets the log echo for the run, answers version and help requests itself,
 * and otherwise looks the first argument up in a static table whose entries hold both the help
 * texts and the function to call. Help and JSON requests are spotted by scanning the arguments
 * before the command parses them, and both scans stop at "--". Where JSON is asked for, the
 * command prints into a buffer, so that a failure with no output can still yield a document.
 */
#include "CommandLine.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <sstream>

#include "DevicesCommand.h"
#include "ExitStatus.h"
#include "ExportCommand.h"
#include "JsonWriter.h"
#include "PhotosCommand.h"
#include "RecordingStreamBuffer.h"
#include "Version.h"
#include "platform/SystemLog.h"

namespace fotolode::cli {
namespace {

// The order here is the order of the overall help. Each options text has to end in a newline,
// because writeCommandHelp appends the --help line directly after it. The summaries carry no full
// stop and start in lower case, since writeCommandHelp adds both the capital and the stop.
constexpr Command kCommands[] = {
    {"devices", "devices [--root DIR] [--json]", "list the devices and their backups",
     "  --root DIR  the folder that holds the backups\n"
     "              (default: ~/Library/Application Support/MobileSync/Backup)\n"
     "  -j, --json  print the devices and backups as JSON\n",
     &runDevicesCommand},
    {"photos", "photos BACKUP_DIR [--password-file FILE] [--album NAME] [--kind photo|video] [--bytes] [--json]",
     "list the photos and videos of one backup, or of every backup of a device once",
     "  --password-file FILE  unlock an encrypted backup with the password on FILE's first line\n"
     "                       (- reads standard input; without the option, a terminal is asked)\n"
     "  --album NAME          only the items of the user album NAME\n"
     "  --kind photo|video    only photos, or only videos\n"
     "  --bytes     give each size in bytes rather than as \"2.1 MB\"\n"
     "  --device NAME    in place of BACKUP_DIR: every backup of the device NAME (any letter case)\n"
     "                   as one library, each photo once, as its newest backup has it; with\n"
     "                   --json, the backups that hold it, newest first, and whether the newest\n"
     "                   backup does; a password file may give one password a line, each tried\n"
     "  --root DIR       with --device, the folder that holds the backups\n"
     "  --not-in-newest  with --device, only the photos the newest backup no longer holds\n"
     "  -j, --json  print the photos as JSON, with their unique paths\n",
     &runPhotosCommand},
    {"export",
     "export BACKUP_DIR DEST_DIR [--password-file FILE] [--album NAME] [--kind photo|video] [--edited] "
     "[--folders month] [--compatible] [--skip-existing] [--json] [PHOTO ...]",
     "export all photos of a backup, or those named (by unique path or file name), into DEST_DIR",
     "  --password-file FILE  unlock an encrypted backup with the password on FILE's first line\n"
     "                       (- reads standard input; without the option, a terminal is asked)\n"
     "  --album NAME          only the items of the user album NAME\n"
     "  --kind photo|video    only photos, or only videos\n"
     "  --edited    write the edited version of an edited photo or video, under its own name\n"
     "  --folders month  sort into DEST_DIR/2023/06/... by the month each was taken\n"
     "  --compatible     write HEIC photos as JPEG, their EXIF kept; videos stay as they are\n"
     "  --skip-existing  write nothing for a photo whose bytes DEST_DIR holds already under its\n"
     "                   name or a numbered form of it, so an interrupted export can run again\n"
     "  --device NAME    in place of BACKUP_DIR (DEST_DIR comes first): every backup of the device\n"
     "                   NAME, each photo once, from the newest backup that holds it; a password\n"
     "                   file may give one password a line, each tried\n"
     "  --root DIR       with --device, the folder that holds the backups\n"
     "  --not-in-newest  with --device, only the photos the newest backup no longer holds\n"
     "  -j, --json  print what was exported, skipped and what failed as JSON\n",
     &runExportCommand},
};

constexpr std::string_view kGlobalOptions =
    "  -V, --version  print the version and exit\n"
    "  --verbose      copy every log line to standard error, not only warnings and errors\n"
    "  -h, --help     print this help and exit\n";

void writeHelp(std::ostream& stream) {
  stream << "usage: fotolode [--verbose] <command> [arguments]\n       fotolode --version\n\ncommands:\n";
  for (const Command& command : kCommands) {
    stream << "  fotolode " << command.usage << "\n      " << command.summary << "\n";
  }
  stream << "\noptions:\n" << kGlobalOptions << "\nRun \"fotolode <command> --help\" for the options of a command.\n";
}

void writeCommandHelp(const Command& command, std::ostream& stream) {
  // The summary reads as a sentence here, and as a list entry in the overall help.
  std::string sentence(command.summary);
  // The cast to unsigned char is needed because std::toupper is undefined for negative values,
  // which a plain char can hold. The empty test keeps the write to sentence[0] off an empty
  // string.
  if (!sentence.empty()) sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
  stream << "usage: fotolode " << command.usage << "\n\n"
         << sentence << ".\n\noptions:\n"
         << command.options << "  -h, --help  print this help and exit\n";
}

// Words after "--" are operands, not options: "B D -- -h" answers false here, so runCommandLine
// goes on to run the command rather than printing its help.
bool asksForHelp(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument == "--") return false;
    if (argument == "--help" || argument == "-h") return true;
  }
  return false;
}

// Takes the global --verbose out of the arguments, wherever it stands before "--".
bool takeVerbose(std::vector<std::string>& arguments) {
  // Bounds the search, so that a "--verbose" after "--" stays an operand. With no "--" this is the
  // end of the vector.
  auto end = std::find(arguments.begin(), arguments.end(), "--");
  // std::remove shifts the kept arguments forward and answers where they now end, which differs
  // from `end` only if something was taken out. For {--verbose, photos, B, --, --verbose}, `end`
  // is index 3 and `kept` index 2; erasing [2, 3) leaves {photos, B, --, --verbose}.
  auto kept = std::remove(arguments.begin(), end, "--verbose");
  // Compared before the erase, which invalidates both iterators.
  bool verbose = kept != end;
  arguments.erase(kept, end);
  return verbose;
}

// Decides only how runCommandLine wires the streams. The arguments are passed on unchanged, so the
// command still finds --json among them and chooses its own output format.
bool asksForJson(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument == "--") return false;
    if (argument == "--json" || argument == "-j") return true;
  }
  return false;
}

// With --json, a command that fails before it has printed its document prints one in its place:
// what standard error said, and the exit status, so that a script reading standard output sees
// the failure rather than nothing. Standard error keeps its text as it is.
int runAskingForJson(const Command& command, const std::vector<std::string>& arguments, std::ostream& out,
                     std::ostream& err) {
  // Holds the whole output back until the command returns, because only then is it known whether
  // it failed without printing. Nothing reaches `out` before that, and the complete document sits
  // in memory.
  std::ostringstream document;
  RecordingStreamBuffer recorder(err.rdbuf());
  std::ostream recordedErr(&recorder);
  const int status = command.run(arguments, {document, recordedErr});
  recordedErr.flush();
  // Both conditions are needed. A command that fails after printing its document keeps that
  // document, and a success that printed nothing stays silent. The exit status is the command's
  // own in either case.
  if (status != kSuccess && document.str().empty()) {
    // Newlines are dropped only at the end. Those between lines stay, so a problem followed by its
    // usage line becomes one string with a line break inside.
    std::string said = recorder.recorded();
    while (!said.empty() && said.back() == '\n') said.pop_back();
    JsonWriter json;
    json.beginObject().key("error").value(said).key("status").value(static_cast<std::int64_t>(status)).endObject();
    out << json.text() << "\n";
  } else {
    out << document.str();
  }
  return status;
}

// Standard error carries warnings and errors, and everything with --verbose, for one run only.
class StandardErrorEchoScope {
 public:
  // The old setting is read in the initializer, before the body replaces it; swapping the two
  // would save the new value and restore nothing.
  explicit StandardErrorEchoScope(StandardErrorEcho echo) : previous_(SystemLog::standardErrorEcho()) {
    SystemLog::setStandardErrorEcho(echo);
  }
  // Runs on each way out of runCommandLine, an exception being unwound included, so a later run in
  // the same process starts from the setting this one found.
  ~StandardErrorEchoScope() { SystemLog::setStandardErrorEcho(previous_); }
  // A copy would restore the old setting a second time, at whatever moment it happened to be
  // destroyed.
  StandardErrorEchoScope(const StandardErrorEchoScope&) = delete;
  StandardErrorEchoScope& operator=(const StandardErrorEchoScope&) = delete;

 private:
  StandardErrorEcho previous_;
};

}  // namespace

// The span views the static table, so it stays valid for the whole program.
std::span<const Command> commands() {
  return kCommands;
}

// Matches the exact name, letter case included, and answers null for an unknown one. The pointer
// goes into the static table and is not to be deleted.
const Command* findCommand(std::string_view name) {
  for (const Command& command : kCommands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

// An empty `problem` leaves out the first line and prints the usage alone.
int usageError(const Command& command, CommandStreams streams, const std::string& problem) {
  if (!problem.empty()) streams.err << "fotolode " << command.name << ": " << problem << "\n";
  streams.err << "usage: fotolode " << command.usage << "\n";
  return kUsage;
}

int runCommandLine(const std::vector<std::string>& givenArguments, std::ostream& out, std::ostream& err) {
  // Copied because takeVerbose erases from the vector, while the caller's is const.
  std::vector<std::string> arguments = givenArguments;
  const bool verbose = takeVerbose(arguments);
  // Has to be a named local: a temporary would restore the old echo at the end of this statement,
  // before the command runs.
  StandardErrorEchoScope echo(verbose ? StandardErrorEcho::Everything : StandardErrorEcho::WarningsAndErrors);
  // Tested after --verbose is gone, so "fotolode --verbose" alone counts as no arguments. Help
  // that nobody asked for goes to standard error with the usage status; requested help goes to
  // standard output with success.
  if (arguments.empty()) {
    writeHelp(err);
    return kUsage;
  }
  const std::string& name = arguments.front();
  if (name == "--version" || name == "-V") {
    out << "fotolode " << kVersion << "\n";
    return kSuccess;
  }
  if (name == "help" || name == "--help" || name == "-h") {
    // "help photos" and "--help photos" both print the help of that command. Arguments after the
    // second are ignored.
    if (arguments.size() > 1) {
      if (const Command* command = findCommand(arguments[1])) {
        writeCommandHelp(*command, out);
        return kSuccess;
      }
      err << "fotolode: unknown command " << arguments[1] << "\n";
      writeHelp(err);
      return kUsage;
    }
    writeHelp(out);
    return kSuccess;
  }
  if (const Command* command = findCommand(name)) {
    std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    // Comes before the JSON test, so "photos --json --help" prints plain help and never runs the
    // command.
    if (asksForHelp(rest)) {
      writeCommandHelp(*command, out);
      return kSuccess;
    }
    if (asksForJson(rest)) return runAskingForJson(*command, rest, out, err);
    return command->run(rest, {out, err});
  }
  err << "fotolode: unknown command " << name << "\n";
  writeHelp(err);
  return kUsage;
}

}  // namespace fotolode::cli
