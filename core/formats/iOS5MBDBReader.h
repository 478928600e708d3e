#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "formats/LoadOutcome.h"
#include "formats/ReadFailure.h"
#include "formats/RecordDictionary.h"
#include "platform/Bytes.h"
#include "platform/Result.h"

namespace fotolode {

// Reads Manifest.mbdb, the catalogue of every backed-up file of an iOS 4 or later backup, front to
// back: a 6-byte header that is not examined, then records back to back with no count and no
// terminator. One record per nextEntry(), parsed when asked for.
//
// The file is outside input. No read goes past the buffer: a record that runs past the end (a
// catalogue cut short by a failed copy, or a length that points beyond it) ends the pass, and the
// records before it stand. Every record takes at least 50 bytes, so the pass always ends.
class iOS5MBDBReader {
 public:
  static constexpr std::uint64_t kHeaderSize = 6;
  // What every Manifest.mbdb begins with; the two bytes after it (the format's version) vary.
  static constexpr std::string_view kMagic = "mbdb";

  // Reads the whole file, or says why it cannot be a catalogue: not there, unreadable, empty,
  // shorter than its header, or of another kind (it does not begin with "mbdb"). A file of another
  // kind would otherwise be parsed as records and could pass for a catalogue without photos.
  static Result<iOS5MBDBReader, ReadFailure> open(const std::filesystem::path& mbdbFilePath);
  // Reads the whole file; a missing or unreadable one reads as no records.
  explicit iOS5MBDBReader(const std::filesystem::path& mbdbFilePath);
  explicit iOS5MBDBReader(Bytes data);
  iOS5MBDBReader(iOS5MBDBReader&&) noexcept = default;
  iOS5MBDBReader& operator=(iOS5MBDBReader&&) noexcept = default;

  // The next record, or none at the end of the records.
  std::optional<RecordDictionary> nextEntry();
  // The next record of `domain` (as the record gives it, a property named "domain" included),
  // passing over the records of other domains without making them; none at the end. The pass and
  // its outcome are those of nextEntry(): a record that does not fit ends it, whatever its domain.
  std::optional<RecordDictionary> nextEntryOfDomain(std::string_view domain);
  // Parses the record at `offset` and moves the position past it; none, and the position at the
  // end, when the record does not fit in the buffer.
  std::optional<RecordDictionary> dictionaryFromOffset(std::uint64_t offset);

  // Field readers: read the field at `offset` and move `offset` past it, or give none and leave
  // `offset` alone when the field does not fit.
  std::optional<std::uint64_t> int8fromOffset(std::uint64_t& offset) const;
  // The signed reading of the four bytes.
  std::optional<std::int64_t> int32fromOffset(std::uint64_t& offset) const;
  std::optional<std::uint64_t> int64fromOffset(std::uint64_t& offset) const;
  // Length FF FF: the empty text in 2 bytes. Otherwise the bytes as stored.
  std::optional<std::string> stringFromOffset(std::uint64_t& offset) const;
  // As stringFromOffset, the bytes written as upper-case hexadecimal.
  std::optional<std::string> hexStringFromOffset(std::uint64_t& offset) const;

  ByteView data() const { return data_; }
  std::uint64_t position() const { return position_; }

  // How the pass went so far: Complete, or Truncated once a record did not fit, with the record's
  // number and where it starts. Names the file the reader was opened on.
  LoadOutcome outcome() const;

 private:
  iOS5MBDBReader(std::unique_ptr<std::byte[]> bytes, std::size_t size);

  // The bytes of a string field and the offset past it.
  std::optional<ByteView> stringBytes(std::uint64_t& offset) const;
  // What the record at `offset` is, read without making it: its domain field, whether a property
  // names another, and where it ends; none when it does not fit.
  struct Extent {
    ByteView domain;
    bool domainProperty = false;
    std::uint64_t end = 0;
  };
  std::optional<Extent> extentAt(std::uint64_t offset) const;
  bool fits(std::uint64_t offset, std::uint64_t count) const {
    return offset <= data_.size() && count <= data_.size() - offset;
  }

  // The bytes parsed: a file's, read into a buffer that was never zero-filled (a catalogue is tens
  // of megabytes, filled only to be overwritten), or those given.
  std::unique_ptr<std::byte[]> fileBytes_;
  Bytes givenBytes_;
  ByteView data_;
  std::filesystem::path file_;
  std::uint64_t position_ = kHeaderSize;
  // Records handed out, and where the one that did not fit starts.
  std::uint64_t entries_ = 0;
  std::optional<std::uint64_t> cutAt_;
  // Consecutive records mostly share a domain; they share its text too.
  std::shared_ptr<const std::string> lastDomain_;
};

}  // namespace fotolode
