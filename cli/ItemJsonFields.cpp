#include "ItemJsonFields.h"

#include <string>

#include "ItemFilter.h"
#include "items/ImageItem.h"
#include "platform/TimePoint.h"

namespace fotolode::cli {
namespace {

// The words --json gives the library's finer kinds.
const char* subtypeWord(MediaSubtype subtype) {
  switch (subtype) {
    case MediaSubtype::Still:
      return "still";
    case MediaSubtype::Panorama:
      return "panorama";
    case MediaSubtype::LivePhoto:
      return "live";
    case MediaSubtype::Screenshot:
      return "screenshot";
    case MediaSubtype::Video:
      return "video";
    case MediaSubtype::SlowMotion:
      return "slow-motion";
    case MediaSubtype::TimeLapse:
      return "time-lapse";
    case MediaSubtype::ScreenRecording:
      return "screen-recording";
  }
  return "still";
}

}  // namespace

void writeItemFields(JsonWriter& json, const ImageItem& item, const ItemSize& sizeOf) {
  const MediaRecord& record = item.record();
  auto sizeField = [&](const MediaRecord& of, bool companion) {
    json.key("size");
    if (auto size = sizeOf(of, companion)) json.value(*size);
    else json.null();
  };
  json.nameField("uniquePath", item.path()).nameField("fileName", item.fileName());
  sizeField(record, false);
  json.key("kind").value(kindWord(record.kind));
  if (record.subtype) json.key("subtype").value(subtypeWord(*record.subtype));
  if (record.taken) json.key("taken").value(iso8601Utc(*record.taken));
  json.key("albums").beginArray();
  for (const std::string& album : record.albums) json.value(album);
  json.endArray();
  json.key("favorite").value(record.favorite).key("hidden").value(record.hidden);
  json.key("recentlyDeleted").value(record.recentlyDeleted);
  if (record.place) {
    json.key("location").beginObject().key("latitude").value(record.place->latitude);
    json.key("longitude").value(record.place->longitude).endObject();
  }
  if (record.kind == MediaKind::Video && record.duration) json.key("duration").value(*record.duration);
  if (record.liveVideo) {
    json.key("live").beginObject().nameField("uniquePath", record.liveVideo->uniquePath);
    json.nameField("fileName", record.liveVideo->name);
    sizeField(*record.liveVideo, true);
    json.endObject();
  }
  if (record.edited) {
    json.key("edited").beginObject().nameField("uniquePath", record.edited->uniquePath);
    sizeField(*record.edited, true);
    json.endObject();
  }
}

}  // namespace fotolode::cli
