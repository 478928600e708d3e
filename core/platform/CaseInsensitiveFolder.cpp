/*
 * Answers name lookups in one folder, first by lstat on the exact name, then from an index built
 * on the first miss. The index holds the stored names and, for each lower-cased name, one chosen
 * spelling, so later misses need no further listing.
 */
#include "platform/CaseInsensitiveFolder.h"

#include <sys/stat.h>

#include "platform/CaseInsensitiveLookup.h"
#include "platform/FolderListing.h"

namespace fotolode {

std::optional<std::filesystem::path> CaseInsensitiveFolder::find(std::string_view name) {
  auto entry = entryName(name);
  if (!entry) return std::nullopt;
  return folder_ / *entry;
}

std::optional<std::string> CaseInsensitiveFolder::entryName(std::string_view name) {
  if (!CaseInsensitiveLookup::isPlainName(name)) return std::nullopt;
  std::string exact(name);
  struct stat status {};
  if (::lstat((folder_ / exact).c_str(), &status) == 0) return exact;
  if (!listed_) list();
  // The same preference as CaseInsensitiveLookup: all lower case, first letter capitalised, then
  // any spelling.
  auto spellings = CaseInsensitiveLookup::usualSpellings(name);
  for (std::string& candidate : spellings) {
    if (names_.contains(candidate)) return std::move(candidate);
  }
  auto found = byLowerCase_.find(spellings[0]);
  if (found == byLowerCase_.end()) return std::nullopt;
  return found->second;
}

void CaseInsensitiveFolder::list() {
  // Set before reading, so a folder that cannot be listed is not tried again at each miss.
  listed_ = true;
  auto entries = FolderListing::names(folder_);
  if (!entries) return;
  for (std::string& entryName : *entries) {
    std::string lower = CaseInsensitiveLookup::lowerCased(entryName);
    auto [slot, inserted] = byLowerCase_.try_emplace(std::move(lower), entryName);
    // With both "INFO" and "Info" stored, "INFO" is kept, as 'N' sorts before 'n'.
    if (!inserted && entryName < slot->second) slot->second = entryName;
    names_.insert(std::move(entryName));
  }
}

}  // namespace fotolode
