/*
 * Answers with one process-wide path while that is set, and otherwise derives the page's path from
 * the running bundle on each call.
 */
#include "ui/HelpBook.h"

#include <utility>

#include "bundle/ApplicationBundle.h"

namespace fotolode::ui {
namespace {

// Returned by reference, so that setLocation writes what location reads.
std::optional<std::filesystem::path>& givenLocation() {
  static std::optional<std::filesystem::path> page;
  return page;
}

}  // namespace

std::optional<std::filesystem::path> HelpBook::location() {
  if (givenLocation()) return givenLocation();
  std::optional<ApplicationBundle> bundle = ApplicationBundle::ofRunningProgram();
  if (!bundle) return std::nullopt;
  // Only joined: whether the file exists is not checked here.
  return bundle->resourcePath() / kPageName;
}

void HelpBook::setLocation(std::optional<std::filesystem::path> page) {
  givenLocation() = std::move(page);
}

}  // namespace fotolode::ui
