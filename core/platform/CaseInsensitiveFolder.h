#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace fotolode {

// CaseInsensitiveLookup for a folder asked about thousands of names in a row, as a manifest's
// entries ask about their files: the exact name costs one lstat, and the folder is listed at most
// once, on the first miss, instead of once per missing name. Answers as CaseInsensitiveLookup does
// for a folder that does not change meanwhile. Not for use from several threads at once.
class CaseInsensitiveFolder {
 public:
  explicit CaseInsensitiveFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // The path of the entry whose name matches `name` (a plain name), or none.
  std::optional<std::filesystem::path> find(std::string_view name);
  // The same entry's name as the folder spells it.
  std::optional<std::string> entryName(std::string_view name);

 private:
  void list();

  std::filesystem::path folder_;
  bool listed_ = false;
  std::set<std::string, std::less<>> names_;
  // Lower-cased name -> the first matching entry in byte order.
  std::map<std::string, std::string, std::less<>> byLowerCase_;
};

}  // namespace fotolode
