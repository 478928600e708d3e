#include "items/ContentFileLocation.h"

#include <variant>

#include "formats/DataSHA1.h"
#include "platform/FileAttributes.h"

namespace fotolode {

std::optional<std::filesystem::path> ContentFileLocation::of(const MediaRecord& record,
                                                             const std::filesystem::path& backupFolder) {
  const auto* file = std::get_if<BackupFileBytes>(&record.access);
  if (!file) return std::nullopt;
  const std::filesystem::path name(file->hashed ? SHA1(asBytes(file->entry)) : file->entry);
  // The entry is the catalogue's word: it may climb out or name a folder; only a plain relative
  // name of a file that is there is shown.
  if (name.empty() || name.is_absolute()) return std::nullopt;
  for (const auto& part : name) {
    if (part == ".." || part == ".") return std::nullopt;
  }
  auto attributes = FileAttributes::ofPathBeneath(backupFolder, name);
  if (!attributes || attributes->type != FileType::Regular) return std::nullopt;
  return backupFolder / name;
}

}  // namespace fotolode
