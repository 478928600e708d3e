#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace fotolode {

// The photos a catalogue lists, by unique path, for the decoders whose catalogue is a list of
// records (Manifest.mbdb, Manifest.db): the paths in catalogue order, which the browser shows, and
// the record that answers for each path — the last one, when a catalogue lists a path twice.
// Built once by a load and only read afterwards, from any thread.
template <typename Record>
class PhotoIndex {
 public:
  PhotoIndex() = default;
  // `uniquePaths[i]` is the unique path of `photos[i]`.
  PhotoIndex(const std::vector<const Record*>& photos, std::vector<std::string> uniquePaths)
      : uniquePaths_(std::move(uniquePaths)) {
    byPath_.reserve(uniquePaths_.size());
    // The keys view the paths held above, which never change once built.
    for (std::size_t i = 0; i < photos.size(); ++i) byPath_.insert_or_assign(uniquePaths_[i], photos[i]);
  }
  PhotoIndex(PhotoIndex&&) noexcept = default;
  PhotoIndex& operator=(PhotoIndex&&) noexcept = default;
  PhotoIndex(const PhotoIndex&) = delete;
  PhotoIndex& operator=(const PhotoIndex&) = delete;

  const std::vector<std::string>& uniquePaths() const { return uniquePaths_; }
  // The record of this unique path, or none.
  const Record* find(std::string_view uniquePath) const {
    auto found = byPath_.find(uniquePath);
    return found == byPath_.end() ? nullptr : found->second;
  }

 private:
  std::vector<std::string> uniquePaths_;
  std::unordered_map<std::string_view, const Record*> byPath_;
};

}  // namespace fotolode
