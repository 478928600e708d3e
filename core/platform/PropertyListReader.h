#pragma once

#include <filesystem>

#include "platform/Bytes.h"
#include "platform/PropertyList.h"
#include "platform/ReadOnlyFile.h"
#include "platform/Result.h"

namespace fotolode {

enum class PropertyListError {
  FileMissing,
  FileUnreadable,
  NotAPropertyList,
  TooDeep,
  TooLarge,  // shared references that would expand a small file into a huge tree
};

const char* describe(PropertyListError error);

// Parses XML and binary property lists. Whatever the bytes, the answer is a value or a reason.
class PropertyListReader {
 public:
  // Nesting beyond this is refused: no real backup comes near it, and it bounds the stack.
  static constexpr int kMaxDepth = 128;

  static Result<PropertyList, PropertyListError> parse(ByteView bytes);
  static Result<PropertyList, PropertyListError> readFile(const std::filesystem::path& path);
  // A file beneath a backup folder, reached without following a link on the way (see BeneathFolder).
  static Result<PropertyList, PropertyListError> readFileBeneath(const std::filesystem::path& folder,
                                                                 const std::filesystem::path& relative);

  // A file whose first bytes cannot begin a property list is refused before it is read whole, so a
  // photo-sized file of something else costs one small read.
  static bool mayBePropertyList(ByteView head);

 private:
  static Result<PropertyList, PropertyListError> read(Result<ReadOnlyFile, FileReadError> file);
};

}  // namespace fotolode
