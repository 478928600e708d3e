#include "platform/CaseInsensitiveFolder.h"

#include <system_error>

#include <sys/stat.h>

#include "platform/CaseInsensitiveLookup.h"

namespace fotolode {

std::optional<std::filesystem::path> CaseInsensitiveFolder::find(std::string_view name) {
  if (!CaseInsensitiveLookup::isPlainName(name)) return std::nullopt;
  std::filesystem::path exact = folder_ / std::string(name);
  struct stat status {};
  if (::lstat(exact.c_str(), &status) == 0) return exact;
  if (!listed_) list();
  // The same preference as CaseInsensitiveLookup: all lower case, first letter capitalised, then
  // any spelling.
  auto spellings = CaseInsensitiveLookup::usualSpellings(name);
  for (const std::string& candidate : spellings) {
    if (names_.contains(candidate)) return folder_ / candidate;
  }
  auto found = byLowerCase_.find(spellings[0]);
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
    std::string lower = CaseInsensitiveLookup::lowerCased(entryName);
    auto [slot, inserted] = byLowerCase_.try_emplace(std::move(lower), entryName);
    if (!inserted && entryName < slot->second) slot->second = entryName;
    names_.insert(std::move(entryName));
  }
}

}  // namespace fotolode
