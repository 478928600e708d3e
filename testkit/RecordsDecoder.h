#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "formats/BackupDecoderDelegate.h"
#include "formats/MediaList.h"
#include "formats/UniquePath.h"

namespace fotolode::fixtures {

// A decoder that publishes the records a test wrote out in full (kinds, times, zones, flags,
// companions), each given its unique path in the backup folder, in the order given.
class RecordsDecoder final : public BackupDecoderDelegate {
 public:
  RecordsDecoder(std::filesystem::path folder, std::vector<MediaRecord> records)
      : folder_(std::move(folder)), records_(std::move(records)) {}

  void loadContents() override {
    std::vector<MediaRecord> records = records_;
    for (MediaRecord& record : records) {
      if (record.uniquePath.empty()) record.uniquePath = uniquePath(folder_, "Media/DCIM/100APPLE/" + record.name);
    }
    publish(std::make_shared<const MediaList>(folder_, std::move(records)));
  }
  bool encrypted() const override { return false; }
  LoadOutcome loadOutcome() const override { return {LoadStatus::Complete, {}, {}}; }

 private:
  std::filesystem::path folder_;
  std::vector<MediaRecord> records_;
};

// A record as the phone's library describes it: a name and, where given, the time it was taken.
inline MediaRecord libraryRecord(std::string name, std::optional<TimePoint> taken = std::nullopt,
                                 MediaKind kind = MediaKind::Photo) {
  MediaRecord record;
  record.kind = kind;
  record.name = std::move(name);
  record.taken = taken;
  if (taken) record.takenSource = TakenSource::Library;
  return record;
}

}  // namespace fotolode::fixtures
