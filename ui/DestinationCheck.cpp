#include "ui/DestinationCheck.h"

#include <algorithm>
#include <system_error>

namespace fotolode::ui {

bool isWithinFolder(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  std::error_code error;
  auto resolvedInner = std::filesystem::weakly_canonical(inner, error);
  if (error) return false;
  auto resolvedOuter = std::filesystem::weakly_canonical(outer, error);
  if (error) return false;
  // A trailing separator gives an empty last element; it says nothing about the folder.
  if (!resolvedOuter.has_filename()) resolvedOuter = resolvedOuter.parent_path();
  auto [outerEnd, innerAt] =
      std::mismatch(resolvedOuter.begin(), resolvedOuter.end(), resolvedInner.begin(), resolvedInner.end());
  return outerEnd == resolvedOuter.end();
}

}  // namespace fotolode::ui
