#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace fotolode::ui {

// Turns a copy installed under the product's former name into the current product, once: the
// bundle name in its Info.plist becomes "Fotolode", the folder becomes "Fotolode.app" beside where
// it was, the updater's relaunch tool is started to open it from there once this process has
// ended, and this process quits.
class ProductRenameMigration {
 public:
  static constexpr const char* kFormerName = "Snapmend";
  static constexpr const char* kCurrentName = "Fotolode";
  static constexpr const char* kFolderName = "Fotolode.app";

  enum class Outcome {
    NotNeeded,            // the bundle name is not "Snapmend", or the property list cannot be read
    RewriteFailed,        // the name could not be written; launch goes on as before
    Relaunched,           // the relaunch tool was started and the program was asked to quit
    QuitWithoutRelaunch,  // renamed inside, but not moved or not restarted; the program quits
  };

  // What the migration does to the world beyond the bundle, so tests can watch it.
  struct Seams {
    // Where the copy of the relaunch tool goes; a private folder is made in it for each copy, which
    // the tool removes once it runs.
    std::filesystem::path temporaryDirectory;
    pid_t processId = 0;
    // Starts a program that outlives this one; false when it could not be started.
    std::function<bool(const std::filesystem::path& program, const std::vector<std::string>& arguments)> start;
    // Asks the application to end.
    std::function<void()> quit;
  };

  // The running process, the user's temporary folder and a detached start.
  static Seams systemSeams(std::function<void()> quit);

  ProductRenameMigration(std::filesystem::path bundle, Seams seams);

  Outcome run();

  // The property list's name rewritten from "Snapmend" to "Fotolode" in the file's own format
  // (XML or binary), through a temporary file in the same folder that then takes the file's
  // name, so a failed write leaves the old file whole. False when nothing was written.
  static bool rewriteFormerName(const std::filesystem::path& infoPlist);

 private:
  // The relaunch tool copied into a folder of its own under the temporary directory.
  std::optional<std::filesystem::path> copyRelaunchTool() const;
  // The bundle under its current name beside where it was; none when it could not be moved.
  std::optional<std::filesystem::path> moveToCurrentName() const;

  std::filesystem::path bundle_;
  Seams seams_;
};

}  // namespace fotolode::ui
