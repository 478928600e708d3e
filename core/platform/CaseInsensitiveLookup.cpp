/*
 * Finds a folder entry whose name matches a given one apart from ASCII letter case, and holds the
 * name rules the search rests on. It probes the likely spellings with lstat before it lists the
 * folder, since a listing costs more the more entries there are.
 */
#include "platform/CaseInsensitiveLookup.h"

#include <string>

#include <sys/stat.h>

#include "platform/FolderListing.h"

namespace fotolode {
namespace {

// Bytes outside A to Z, UTF-8 sequences included, pass unchanged, and the locale plays no part.
char lowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
char upperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Uses lstat, so that a symbolic link whose target is missing still counts as an entry.
bool entryExists(const std::filesystem::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

}  // namespace

bool CaseInsensitiveLookup::equalIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  }
  return true;
}

std::string CaseInsensitiveLookup::lowerCased(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = lowerAscii(c);
  return lower;
}

std::array<std::string, 2> CaseInsensitiveLookup::usualSpellings(std::string_view name) {
  std::string lower = lowerCased(name);
  std::string capitalised = lower;
  if (!capitalised.empty()) capitalised[0] = upperAscii(capitalised[0]);
  return {std::move(lower), std::move(capitalised)};
}

bool CaseInsensitiveLookup::isPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

std::optional<std::filesystem::path> CaseInsensitiveLookup::find(const std::filesystem::path& folder,
                                                                 std::string_view name) {
  // Without this check a name such as "../x" or an absolute path would lead out of the folder.
  if (!isPlainName(name)) return std::nullopt;
  if (std::filesystem::path exact = folder / std::string(name); entryExists(exact)) return exact;
  for (const std::string& candidate : usualSpellings(name)) {
    std::filesystem::path path = folder / candidate;
    if (entryExists(path)) return path;
  }

  auto entries = FolderListing::names(folder);
  if (!entries) return std::nullopt;
  std::optional<std::string> best;
  for (std::string& entryName : *entries) {
    // Keeping the smallest name makes the answer independent of the listing's order: of "iNFO" and
    // "INfo", "INfo" wins.
    if (equalIgnoringCase(entryName, name) && (!best || entryName < *best)) best = std::move(entryName);
  }
  if (!best) return std::nullopt;
  return folder / *best;
}

}  // namespace fotolode
