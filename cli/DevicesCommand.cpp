/*
 * Lists the devices found under a backup root, as JSON or as indented text. runDevicesCommand
 * checks the arguments, settles the root, builds a BackupController on it and hands that to one of
 * the two writers, which walk devices and then their backups. The status differs by format: an
 * empty root is a failure for text but a valid, empty document for JSON.
 */
#include "DevicesCommand.h"

#include <cstdlib>

#include <pwd.h>
#include <unistd.h>

#include "ArgumentParser.h"
#include "CommandLine.h"
#include "ExitStatus.h"
#include "JsonWriter.h"
#include "catalogue/BackupController.h"
#include "catalogue/UserTexts.h"
#include "platform/SystemLog.h"
#include "platform/TextCase.h"

namespace fotolode::cli {
using namespace user_texts;
namespace {

// Relies on the command table holding an entry named "devices"; without one this would dereference
// null.
const Command& devicesCommand() {
  return *findCommand("devices");
}

void writeJson(const BackupController& catalogue, std::ostream& out) {
  JsonWriter json;
  json.beginObject().nameField("root", catalogue.basePath().string()).key("devices").beginArray();
  for (const auto& device : catalogue.devices()) {
    json.beginObject().key("name").value(device->name()).key("backups").beginArray();
    for (const auto& backup : device->backups()) {
      json.beginObject().nameField("path", backup->path().string()).key("name").value(backup->name()).key("date");
      // The "date" key is already written, so a backup without a date must still give a value
      // here, or the object would be malformed.
      if (backup->date()) json.value(iso8601Utc(*backup->date()));
      else json.null();
      json.key("deviceName")
          .value(backup->deviceName())
          .key("productVersion")
          .value(backup->productVersion())
          .key("decoder")
          .value(decoderName(backup->decoderKind()))
          .key("productType")
          .value(backup->productType())
          .key("encrypted")
          .value(backup->markedEncrypted())
          .endObject();
    }
    json.endArray().endObject();
  }
  json.endArray().endObject();
  out << json.text() << "\n";
}

void writeText(const BackupController& catalogue, std::ostream& out) {
  for (const auto& device : catalogue.devices()) {
    out << (device->name() ? upperCased(*device->name()) : std::string(kUnnamedDevice)) << "\n";
    for (const auto& backup : device->backups()) {
      out << "  " << backup->name() << "  " << backup->productVersion().value_or("") << "  "
          << backup->path().filename().string() << "\n";
    }
  }
}

}  // namespace

std::filesystem::path defaultBackupRoot() {
  const char* home = std::getenv("HOME");
  std::filesystem::path base;
  // An unset HOME and an empty one are treated alike: the home folder then comes from the user's
  // entry in the password database.
  if (home && *home) {
    base = home;
  } else if (const passwd* entry = ::getpwuid(::getuid())) {
    base = entry->pw_dir;
  }
  return base / "Library" / "Application Support" / "MobileSync" / "Backup";
}

int runDevicesCommand(const std::vector<std::string>& arguments, CommandStreams streams) {
  ArgumentParser parser;
  parser.flag("--json").alias("-j", "--json").option("--root");
  std::string problem;
  if (!parser.parse(arguments, problem)) return usageError(devicesCommand(), streams, problem);
  if (!parser.positional().empty()) {
    return usageError(devicesCommand(), streams, "unexpected argument " + parser.positional().front());
  }

  const std::filesystem::path root = parser.value("--root").value_or(defaultBackupRoot().string());
  std::error_code error;
  // Only a root that was asked for is reported as missing; a missing default folder goes on to the
  // message about finding no backups. If exists() itself fails, error is set and the controller
  // gets the path anyway.
  if (parser.value("--root") && !std::filesystem::exists(root, error) && !error) {
    streams.err << "fotolode devices: " << root.string() << " does not exist\n";
    return kNothingFound;
  }
  BackupController catalogue(root);
  // Comes before the test for no devices, so a script gets "devices": [] and success rather than a
  // message.
  if (parser.has("--json")) {
    writeJson(catalogue, streams.out);
    return kSuccess;
  }
  if (catalogue.devices().empty()) {
    streams.err << kNoBackupsTitle << "\n"
                << kNoBackupsText << " " << SystemLog::format(kLookedIn, {catalogue.basePath()}) << "\n";
    return kNothingFound;
  }
  writeText(catalogue, streams.out);
  return kSuccess;
}

}  // namespace fotolode::cli
