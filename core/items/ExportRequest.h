#pragma once

#include <filesystem>
#include <vector>

namespace fotolode {

class ImageItem;

// How the photos of a request are written. Nothing to choose yet: each is written as the backup
// stores it. Each choice added here takes one stage in transformsFor (ExportTransform).
struct ExportOptions {
  bool operator==(const ExportOptions&) const = default;
};

// One export as the person asked for it: which photos, into which folder, and how. The window,
// the command line and the copies made for other programs all export through one.
struct ExportRequest {
  std::vector<const ImageItem*> items;
  std::filesystem::path destination;
  ExportOptions options;
};

}  // namespace fotolode
