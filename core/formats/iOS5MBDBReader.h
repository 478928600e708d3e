#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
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

  // Where a streamed reader takes its bytes: up to `count` of them from `offset` of the file into
  // `into`, how many it gave (none at the end), or none when the file cannot be read.
  using Source = std::function<std::optional<std::size_t>(std::byte* into, std::size_t count, std::uint64_t offset)>;
  static constexpr std::size_t kWindowBytes = std::size_t{256} << 10;
  // As open(), but holds only a window of the file at a time, read again and again into the same
  // buffer as the pass goes on: a catalogue of tens of megabytes read whole costs a fresh page,
  // and the kernel's work to clear it, for every 4 KB of it, most of which a pass that keeps one
  // domain never looks at. A record larger than the window widens it. Records, positions and
  // outcomes are those of a reader over the whole file; data() holds the window only.
  static Result<iOS5MBDBReader, ReadFailure> openStreamed(const std::filesystem::path& mbdbFilePath,
                                                          std::size_t windowBytes = kWindowBytes);
  // The same over any source, `mbdbFilePath` only named in failures and outcomes.
  static Result<iOS5MBDBReader, ReadFailure> streamed(Source source, const std::filesystem::path& mbdbFilePath,
                                                      std::size_t windowBytes = kWindowBytes);
  iOS5MBDBReader(iOS5MBDBReader&&) noexcept = default;
  iOS5MBDBReader& operator=(iOS5MBDBReader&&) noexcept = default;

  // The next record, or none at the end of the records.
  std::optional<RecordDictionary> nextEntry();
  // The next record of `domain` (as the record gives it, a property named "domain" included),
  // passing over the records of other domains without making them; none at the end. The pass and
  // its outcome are those of nextEntry(): a record that does not fit ends it, whatever its domain.
  std::optional<RecordDictionary> nextEntryOfDomain(std::string_view domain);
  // Parses the record at `offset` and moves the position past it; none, and the position at the
  // end, when the record does not fit in the buffer. A streamed reader's `offset` is within its
  // window (data()).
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
  // Where the next record starts in the file.
  std::uint64_t position() const { return windowStart_ + position_; }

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
  // A streamed reader's window moved on to start at `position_`, then filled as far as it holds,
  // widened first when what it keeps already fills it; false when no byte came.
  bool moveWindow();
  // Moves the window on until the record at `position_` fits in it or the file ends.
  void windowOverRecord();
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
  // A streamed reader's source, its window's size, where in the file the window starts, and
  // whether the source has given its last byte (a reader over all its bytes has none to wait for).
  Source source_;
  std::size_t windowCapacity_ = 0;
  std::uint64_t windowStart_ = 0;
  bool sourceEnded_ = true;
  bool sourceFailed_ = false;
  // Consecutive records mostly share a domain; they share its text too.
  std::shared_ptr<const std::string> lastDomain_;
};

}  // namespace fotolode
