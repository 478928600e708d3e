#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace fotolode {

// Backups come from file systems that ignore letter case: a backup holds "Info.plist" where the
// format's own documents say "info.plist". A name is looked up as given first, then in the two
// spellings real backups use (all lower case, first letter capitalised), and only then against
// every entry of the folder, ignoring ASCII case.
class CaseInsensitiveLookup {
 public:
  // The path of the entry of `folder` whose name matches `name`, or none. `name` is a plain name
  // (no separator). When several entries match equally, the first in byte order wins.
  static std::optional<std::filesystem::path> find(const std::filesystem::path& folder, std::string_view name);

  static bool equalIgnoringCase(std::string_view a, std::string_view b);
  static std::string lowerCased(std::string_view name);
  // The two spellings real backups use for a name: all lower case, then first letter capitalised.
  static std::array<std::string, 2> usualSpellings(std::string_view name);
  // A name that can only mean an entry of the folder itself: not empty, not "." or "..", no
  // separator, no NUL.
  static bool isPlainName(std::string_view name);
};

}  // namespace fotolode
