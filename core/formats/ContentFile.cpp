#include "formats/ContentFile.h"

#include "formats/DataSHA1.h"
#include "platform/FileAttributes.h"
#include "platform/ReadOnlyFile.h"

namespace fotolode {

std::string contentFileDigestText(std::string_view domain, std::string_view path) {
  std::string text;
  text.reserve(domain.size() + 1 + path.size());
  text.append(domain);
  text.push_back('-');
  text.append(path);
  return text;
}

std::string contentFileName(std::string_view domain, std::string_view path) {
  return SHA1(asBytes(contentFileDigestText(domain, path)));
}

std::optional<Bytes> readContentFile(const std::filesystem::path& backupFolder, const std::string& name) {
  // Manifest.db puts content files in sub-folders, any of which a hostile backup can make a link.
  auto contents = ReadOnlyFile::readAllBeneath(backupFolder, name);
  if (!contents) return std::nullopt;
  return std::move(contents->bytes);
}

std::optional<ReadOnlyFile> openContentFile(const std::filesystem::path& backupFolder, const std::string& name) {
  auto file = ReadOnlyFile::openBeneath(backupFolder, name);
  if (!file) return std::nullopt;
  return std::move(*file);
}

std::optional<std::uint64_t> contentFileSize(const std::filesystem::path& backupFolder, const std::string& name) {
  auto attributes = FileAttributes::ofPathBeneath(backupFolder, name);
  // A link is never followed when the bytes are read, so it has no size here either.
  if (!attributes || attributes->type != FileType::Regular) return std::nullopt;
  return attributes->size;
}

}  // namespace fotolode
