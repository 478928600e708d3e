/*
 * Locates a macOS-style application bundle on disk and derives the paths and names inside it. The
 * ways in narrow to one check: the running program's file leads to its enclosing folder, and that
 * folder becomes an object only if it passes the bundle test. After that, paths are plain joins on
 * the stored folder, while names are read from the property list on each call.
 */
#include "bundle/ApplicationBundle.h"

#include <system_error>

#include "platform/PropertyListReader.h"

namespace fotolode {
namespace {

// symlink_status looks at the path itself, so a link to a folder does not count. An error yields a
// type other than directory, hence false.
bool isRealFolder(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::directory;
}

bool isRealFile(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::regular;
}

}  // namespace

std::optional<ApplicationBundle> ApplicationBundle::ofRunningProgram() {
  std::error_code error;
  std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return containing(executable);
}

std::optional<ApplicationBundle> ApplicationBundle::containing(const std::filesystem::path& executable) {
  // Works on the path's text alone: /opt/Name.app/Contents/MacOS/tool gives MacOS, then Contents,
  // and /opt/Name.app goes on to at().
  std::filesystem::path macOS = executable.lexically_normal().parent_path();
  std::filesystem::path contents = macOS.parent_path();
  if (macOS.filename() != "MacOS" || contents.filename() != "Contents") return std::nullopt;
  return at(contents.parent_path());
}

std::optional<ApplicationBundle> ApplicationBundle::at(const std::filesystem::path& folder) {
  if (!isBundle(folder)) return std::nullopt;
  return ApplicationBundle(folder.lexically_normal());
}

bool ApplicationBundle::isBundle(const std::filesystem::path& folder) {
  // Each level needs its own check, since symlink_status refuses a link only in the last component
  // of a path.
  return isRealFolder(folder) && isRealFolder(folder / "Contents") && isRealFile(folder / "Contents" / "Info.plist");
}

std::filesystem::path ApplicationBundle::infoPlistPath() const {
  return path_ / "Contents" / "Info.plist";
}

std::filesystem::path ApplicationBundle::resourcePath() const {
  return path_ / "Contents" / "Resources";
}

std::filesystem::path ApplicationBundle::relaunchToolPath() const {
  return path_ / "Contents" / "Frameworks" / "Updater.framework" / "Resources" / "relaunch";
}

std::optional<std::string> ApplicationBundle::name() const {
  return textForKey(kNameKey);
}

std::optional<std::filesystem::path> ApplicationBundle::executablePath() const {
  std::optional<std::string> file = textForKey(kExecutableKey);
  if (!file || file->empty() || *file == "." || *file == ".." || file->find('/') != std::string::npos ||
      file->find('\0') != std::string::npos) {
    return std::nullopt;
  }
  return path_ / "Contents" / "MacOS" / *file;
}

// Gives none alike for an unreadable list and for a key without text. The text is returned as a
// copy, because the list goes away on return.
std::optional<std::string> ApplicationBundle::textForKey(const char* key) const {
  auto list = PropertyListReader::readFile(infoPlistPath());
  if (!list) return std::nullopt;
  const std::string* text = list->stringForKey(key);
  if (!text) return std::nullopt;
  return *text;
}

}  // namespace fotolode
