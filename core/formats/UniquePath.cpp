#include "formats/UniquePath.h"

namespace fotolode {

std::string uniquePath(const std::filesystem::path& backupFolder, std::string_view devicePath) {
  // Made once for each of tens of thousands of records: one allocation, of the whole path.
  std::string_view base = backupFolder.native();
  while (base.size() > 1 && base.back() == '/') base.remove_suffix(1);
  while (!devicePath.empty() && devicePath.front() == '/') devicePath.remove_prefix(1);
  if (base.empty()) return std::string(devicePath);
  std::string path;
  path.reserve(base.size() + 1 + devicePath.size());
  path.append(base);
  if (base != "/") path.push_back('/');
  path.append(devicePath);
  return path;
}

std::string_view lastPathComponent(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace fotolode
