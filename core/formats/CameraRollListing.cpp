#include "formats/CameraRollListing.h"

#include <string_view>
#include <unordered_map>

#include "platform/CaseInsensitiveLookup.h"

namespace fotolode {
namespace {

struct NameParts {
  std::string_view base;
  std::string_view extension;
};

NameParts partsOf(std::string_view path) {
  std::size_t dot = path.rfind('.');
  std::size_t slash = path.rfind('/');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {path, {}};
  return {path.substr(0, dot), path.substr(dot + 1)};
}

bool isLiveStill(const MediaRecord& record) {
  if (record.kind != MediaKind::Photo) return false;
  std::string_view extension = partsOf(record.uniquePath).extension;
  return CaseInsensitiveLookup::equalIgnoringCase(extension, "heic") ||
         CaseInsensitiveLookup::equalIgnoringCase(extension, "jpg") ||
         CaseInsensitiveLookup::equalIgnoringCase(extension, "jpeg");
}

bool isLiveVideo(const MediaRecord& record) {
  return record.kind == MediaKind::Video &&
         CaseInsensitiveLookup::equalIgnoringCase(partsOf(record.uniquePath).extension, "mov");
}

}  // namespace

std::vector<MediaRecord> cameraRollListing(std::vector<MediaRecord> listed, std::vector<MediaRecord> additions) {
  std::vector<MediaRecord> all = std::move(listed);
  const std::size_t firstAddition = all.size();
  all.reserve(all.size() + additions.size());
  for (MediaRecord& record : additions) {
    record.inLayoutList = false;
    all.push_back(std::move(record));
  }

  // The first still of each base name takes the video; a second still of that name (a HEIC and a
  // JPG both) keeps none, so one video never leaves twice. The names view the records' own paths,
  // which stay put until the pairing is done.
  std::unordered_map<std::string_view, std::size_t> stillByBase;
  std::vector<bool> companion(all.size(), false);
  if (firstAddition < all.size()) {
    for (std::size_t index = 0; index < all.size(); ++index) {
      if (isLiveStill(all[index])) stillByBase.emplace(partsOf(all[index].uniquePath).base, index);
    }
    for (std::size_t index = firstAddition; index < all.size(); ++index) {
      if (!isLiveVideo(all[index])) continue;
      auto still = stillByBase.find(partsOf(all[index].uniquePath).base);
      if (still == stillByBase.end() || all[still->second].liveVideo) continue;
      all[still->second].liveVideo = std::make_shared<const MediaRecord>(all[index]);
      if (!all[still->second].subtype) all[still->second].subtype = MediaSubtype::LivePhoto;
      companion[index] = true;
    }
  }

  // In place, so that a large Camera Roll is never held twice.
  std::size_t kept = 0;
  for (std::size_t index = 0; index < all.size(); ++index) {
    if (companion[index]) continue;
    // Until something better says when it was taken, the file's own date does.
    if (!all[index].taken && all[index].date) {
      all[index].taken = all[index].date;
      all[index].takenSource = TakenSource::FileDate;
    }
    if (kept != index) all[kept] = std::move(all[index]);
    ++kept;
  }
  all.erase(all.begin() + static_cast<std::ptrdiff_t>(kept), all.end());
  return all;
}

}  // namespace fotolode
