#include "platform/CaseInsensitiveFolder.h"

#include <system_error>

#include <sys/stat.h>

namespace fotolode {
namespace {

std::string lowerCased(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace

std::optional<std::filesystem::path> CaseInsensitiveFolder::find(std::string_view name) {
  if (name.empty() || name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  std::filesystem::path exact = folder_ / std::string(name);
  struct stat status {};
  if (::lstat(exact.c_str(), &status) == 0) return exact;
  if (!listed_) list();
  // The same preference as CaseInsensitiveLookup: all lower case, first letter capitalised, then
  // any spelling.
  std::string lower = lowerCased(name);
  std::string capitalised = lower;
  if (capitalised[0] >= 'a' && capitalised[0] <= 'z') capitalised[0] = static_cast<char>(capitalised[0] - 'a' + 'A');
  for (const std::string& candidate : {lower, capitalised}) {
    if (names_.contains(candidate)) return folder_ / candidate;
  }
  auto found = byLowerCase_.find(lower);
  if (found == byLowerCase_.end()) return std::nullopt;
  return folder_ / found->second;
}

void CaseInsensitiveFolder::list() {
  listed_ = true;
  std::error_code error;
  std::filesystem::directory_iterator entries(folder_, error);
  if (error) return;
  for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    if (error) break;
    std::string entryName = entries->path().filename().string();
    std::string lower = lowerCased(entryName);
    auto [slot, inserted] = byLowerCase_.try_emplace(std::move(lower), entryName);
    if (!inserted && entryName < slot->second) slot->second = entryName;
    names_.insert(std::move(entryName));
  }
}

}  // namespace fotolode
