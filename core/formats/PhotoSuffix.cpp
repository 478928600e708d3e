/*
 * Tells a photo by the last letters of its path, the wider check adding "heic" to the narrower
 * one's endings.
 */
#include "formats/PhotoSuffix.h"

#include "platform/CaseInsensitiveLookup.h"

namespace fotolode {

bool hasPhotoSuffix(std::string_view path) {
  // On a shorter path size() - 3 would wrap around and substr would throw.
  if (path.size() < 3) return false;
  std::string_view suffix = path.substr(path.size() - 3);
  return CaseInsensitiveLookup::equalIgnoringCase(suffix, "png") ||
         CaseInsensitiveLookup::equalIgnoringCase(suffix, "jpg");
}

bool hasCurrentPhotoSuffix(std::string_view path) {
  return hasPhotoSuffix(path) ||
         (path.size() >= 4 && CaseInsensitiveLookup::equalIgnoringCase(path.substr(path.size() - 4), "heic"));
}

}  // namespace fotolode
