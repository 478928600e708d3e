/*
 * Serves stated photos from memory as a backup decoder and puts a gate in front of each read.
 * loadContents publishes one record per photo; open, called from thumbnail workers, logs the path,
 * then waits while the gate is closed. One mutex guards the log, the waiting count and the gate,
 * and one condition variable announces changes in both directions.
 */
#pragma once

#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "formats/BackupDecoderDelegate.h"
#include "formats/UniquePath.h"

namespace fotolode::ui::testing {

// A decoder whose photos a test states, which records the order the photos' bytes are asked for
// and can hold those reads back, so a test sees what the thumbnail workers would do next.
class GatedDecoder final : public BackupDecoderDelegate {
 public:
  struct Photo {
    std::string devicePath;
    std::optional<Bytes> bytes;
  };

  GatedDecoder(std::filesystem::path folder, std::vector<Photo> photos) : folder_(std::move(folder)) {
    for (Photo& photo : photos) {
      // The parameter folder has been moved into folder_ by now, so the paths are built from the
      // member.
      paths_.push_back(uniquePath(folder_, photo.devicePath));
      bytes_[paths_.back()] = std::move(photo.bytes);
    }
  }

  void holdReads() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  void releaseReads() {
    {
      std::lock_guard lock(mutex_);
      held_ = false;
    }
    changed_.notify_all();
  }
  // Waits until some read is held at the gate.
  void waitUntilHeld() {
    std::unique_lock lock(mutex_);
    // Needs holdReads beforehand: a read meeting an open gate raises and lowers waiting_ under one
    // hold of the lock, so it goes unnoticed here.
    changed_.wait(lock, [&] { return waiting_ > 0; });
  }
  std::vector<std::string> readOrder() const {
    std::lock_guard lock(mutex_);
    return reads_;
  }
  void forgetReads() {
    std::lock_guard lock(mutex_);
    reads_.clear();
  }

  void loadContents() override {
    std::vector<MediaRecord> records;
    for (const std::string& path : paths_) {
      MediaRecord record;
      record.uniquePath = path;
      record.name = std::string(lastPathComponent(path));
      if (record.name.ends_with(".MOV")) record.kind = MediaKind::Video;
      records.push_back(std::move(record));
    }
    publish(std::make_shared<const MediaList>(folder_, std::move(records)));
  }
  bool encrypted() const override { return false; }
  LoadOutcome loadOutcome() const override { return {LoadStatus::Complete, {}, {}}; }
  MediaContent open(const MediaRecord& record) const override {
    const std::string& path = record.uniquePath;
    std::unique_lock lock(mutex_);
    // Logged before the wait, so readOrder already lists a read that is still held.
    reads_.push_back(path);
    ++waiting_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return !held_; });
    --waiting_;
    auto found = bytes_.find(path);
    // An unknown path and a photo stated without bytes both answer as having no content.
    if (found == bytes_.end() || !found->second) return std::monostate{};
    return *found->second;
  }

 private:
  std::filesystem::path folder_;
  std::vector<std::string> paths_;
  std::map<std::string, std::optional<Bytes>> bytes_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  mutable std::vector<std::string> reads_;
  mutable int waiting_ = 0;
  bool held_ = false;
};

}  // namespace fotolode::ui::testing
