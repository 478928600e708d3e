#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Bytes.h"

namespace fotolode {

// What the backup model needs of a manifest layout: load the photo list once, then hand out the
// photos' bytes by unique path. One decoder per backup; after the load it is only read, from any
// thread.
class BackupDecoderDelegate {
 public:
  virtual ~BackupDecoderDelegate() = default;

  // The complete stored bytes of the photo with this unique path, or none (unknown path, bytes
  // unreadable, or contents not loaded yet). Never loads.
  virtual std::optional<Bytes> dataForFileAtPath(const std::string& uniquePath) const = 0;
  // The unique paths of the photos, in the decoder's order; loads first on the calling thread if
  // nothing is loaded.
  virtual const std::vector<std::string>& imageFilePaths() = 0;
  // Reads the manifest, decides `encrypted` and builds the photo list. May take long.
  virtual void loadContents() = 0;
  // False until loadContents has run.
  virtual bool encrypted() const = 0;
};

}  // namespace fotolode
