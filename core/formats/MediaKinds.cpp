/*
 * Decides from an item's path on the device whether it is a photo, a video or neither. The
 * family's own rule comes first, and the Camera Roll rule asks it before answering, so no item is
 * claimed by both. Only the text of the path counts; no file is opened.
 */
#include "formats/MediaKinds.h"

#include <initializer_list>

#include "platform/CaseInsensitiveLookup.h"

namespace fotolode {
namespace {

bool endsWithIgnoringCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         CaseInsensitiveLookup::equalIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

// A path that is just "jpg" has no dot and is no photo here, while isMbdbPhoto accepts it.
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

std::string_view extensionOf(std::string_view path) {
  std::size_t dot = path.rfind('.');
  std::size_t slash = path.rfind('/');
  // A dot before the last slash belongs to a folder: "Media/DCIM/100.d/clip" has no extension.
  // Without this test it would give "d/clip".
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return path.substr(dot + 1);
}

bool isOneOf(std::string_view extension, std::initializer_list<std::string_view> candidates) {
  for (std::string_view candidate : candidates) {
    if (CaseInsensitiveLookup::equalIgnoringCase(extension, candidate)) return true;
  }
  return false;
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

std::optional<MediaKind> additionalMediaKindOf(LayoutFamily family, std::string_view devicePath) {
  constexpr std::string_view kCameraRoll = "Media/DCIM/";
  // The folder is matched letter for letter, unlike the extensions.
  if (!devicePath.starts_with(kCameraRoll) || mediaKindOf(family, devicePath)) return std::nullopt;
  std::string_view extension = extensionOf(devicePath);
  if (isOneOf(extension, {"mov", "mp4", "m4v"})) return MediaKind::Video;
  // "heic" gets this far for Legacy and ManifestMbdb, whose own rules leave it out.
  if (isOneOf(extension, {"jpeg", "gif", "dng", "heif", "heic", "tif", "jpg", "png"})) return MediaKind::Photo;
  return std::nullopt;
}

}  // namespace fotolode
