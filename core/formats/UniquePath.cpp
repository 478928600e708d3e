/*
 * Joins and splits slash-separated paths as plain text, trimming surplus slashes so that a join
 * has just one between its halves.
 */
#include "formats/UniquePath.h"

namespace fotolode {

std::string uniquePath(const std::filesystem::path& backupFolder, std::string_view devicePath) {
  std::string base = backupFolder.string();
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  while (!devicePath.empty() && devicePath.front() == '/') devicePath.remove_prefix(1);
  if (base.empty()) return std::string(devicePath);
  // A base of "/" already ends in the separator: "/" and "a/b" give "/a/b".
  if (base != "/") base.push_back('/');
  base.append(devicePath);
  return base;
}

std::string_view lastPathComponent(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace fotolode
