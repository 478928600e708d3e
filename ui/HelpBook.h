#pragma once

#include <filesystem>
#include <optional>

namespace fotolode::ui {

// Where the program's help page lies: the README's part for the people who use the program, made
// into a page by the build and kept in the application bundle's resources, wherever the bundle
// was installed.
class HelpBook {
 public:
  static constexpr const char* kPageName = "fotolode-help.html";

  // The page of the bundle the program runs from; none outside a bundle.
  static std::optional<std::filesystem::path> location();
  // Tests give a page of their own; none restores the bundle's.
  static void setLocation(std::optional<std::filesystem::path> page);
};

}  // namespace fotolode::ui
