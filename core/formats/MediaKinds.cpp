#include "formats/MediaKinds.h"

#include "platform/CaseInsensitiveLookup.h"

namespace fotolode {
namespace {

bool endsWithIgnoringCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         CaseInsensitiveLookup::equalIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

bool isLegacyPhoto(std::string_view path) {
  std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string_view extension = path.substr(dot + 1);
  return CaseInsensitiveLookup::equalIgnoringCase(extension, "jpg") ||
         CaseInsensitiveLookup::equalIgnoringCase(extension, "png");
}

bool isMbdbPhoto(std::string_view path) {
  return endsWithIgnoringCase(path, "png") || endsWithIgnoringCase(path, "jpg");
}

}  // namespace

std::optional<MediaKind> mediaKindOf(LayoutFamily family, std::string_view devicePath) {
  bool photo = false;
  switch (family) {
    case LayoutFamily::Legacy:
      photo = isLegacyPhoto(devicePath);
      break;
    case LayoutFamily::ManifestMbdb:
      photo = isMbdbPhoto(devicePath);
      break;
    case LayoutFamily::ManifestDatabase:
      photo = isMbdbPhoto(devicePath) || endsWithIgnoringCase(devicePath, "heic");
      break;
  }
  if (photo) return MediaKind::Photo;
  return std::nullopt;
}

}  // namespace fotolode
