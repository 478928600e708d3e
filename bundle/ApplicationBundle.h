#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace fotolode {

// The folder the desktop application is installed as: Name.app/Contents/ with its Info.plist, the
// executable under MacOS/, the resources and the updater's relaunch tool. Knows where things are
// and reads the bundle's names; changes nothing.
class ApplicationBundle {
 public:
  static constexpr const char* kNameKey = "CFBundleName";
  static constexpr const char* kExecutableKey = "CFBundleExecutable";
  // How a private folder for a copy of the relaunch tool is named in the temporary directory,
  // before mkdtemp's six characters; the tool running from such a copy removes it.
  static constexpr const char* kRelaunchCopyPrefix = "fotolode-relaunch-";

  // The bundle that holds the running program, found from the program's own file and never from
  // the working folder or the environment; none when the program does not run from a bundle (a
  // build folder, say).
  static std::optional<ApplicationBundle> ofRunningProgram();
  // The bundle around an executable at Contents/MacOS/<file>; none when it sits anywhere else.
  static std::optional<ApplicationBundle> containing(const std::filesystem::path& executable);
  // The folder as a bundle when it is one (see isBundle).
  static std::optional<ApplicationBundle> at(const std::filesystem::path& folder);
  // A real folder (not a link to one) whose Contents folder holds an Info.plist file, none of the
  // three reached through a link.
  static bool isBundle(const std::filesystem::path& folder);

  const std::filesystem::path& bundlePath() const { return path_; }
  std::filesystem::path infoPlistPath() const;
  std::filesystem::path resourcePath() const;
  std::filesystem::path relaunchToolPath() const;

  // "CFBundleName", when the property list can be read and has it as text.
  std::optional<std::string> name() const;
  // Contents/MacOS/ joined with "CFBundleExecutable", when that is a plain file name: a name
  // with a slash, "." or ".." would lead out of MacOS/, so it gives none.
  std::optional<std::filesystem::path> executablePath() const;

 private:
  explicit ApplicationBundle(std::filesystem::path path) : path_(std::move(path)) {}
  std::optional<std::string> textForKey(const char* key) const;

  std::filesystem::path path_;
};

}  // namespace fotolode
