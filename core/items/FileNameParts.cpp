/*
 * Splits a file name at its last dot and puts a new extension on its stem, in the letter case of
 * the old one.
 */
#include "items/FileNameParts.h"

#include <algorithm>

namespace fotolode {

FileNameParts FileNameParts::of(const std::string& fileName) {
  std::size_t dot = fileName.rfind('.');
  // "photo." splits into "photo" and an empty extension, so withExtension drops the bare dot.
  if (dot == std::string::npos || dot == 0) return {fileName, {}};
  return {fileName.substr(0, dot), fileName.substr(dot + 1)};
}

std::string FileNameParts::withExtension(const std::string& fileName, const std::string& extension) {
  FileNameParts parts = of(fileName);
  if (extension.empty()) return parts.stem;
  // Only a to z rule out capitals, so "MP4" counts as capitals and "Jpg" does not.
  bool capitals = !parts.extension.empty() && std::none_of(parts.extension.begin(), parts.extension.end(),
                                                           [](char c) { return c >= 'a' && c <= 'z'; });
  std::string written = extension;
  for (char& c : written) {
    if (capitals && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    else if (!capitals && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return parts.stem + "." + written;
}

}  // namespace fotolode
