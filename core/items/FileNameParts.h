#pragma once

#include <string>

namespace fotolode {

// A file name's stem and extension as the export names files: the extension is what follows the
// last dot, and a name that starts with its only dot has none (".hidden").
struct FileNameParts {
  std::string stem;
  // Without the dot; empty where there is none.
  std::string extension;

  static FileNameParts of(const std::string& fileName);
  // `fileName` with the extension `extension`, written in the letter case of the name's own
  // extension where that is all capitals ("IMG_0002.HEIC", "jpg" -> "IMG_0002.JPG").
  static std::string withExtension(const std::string& fileName, const std::string& extension);
};

}  // namespace fotolode
