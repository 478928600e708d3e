#include "formats/iOS5MBDBReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

#include "formats/BinaryMethods.h"
#include "platform/ReadOnlyFile.h"

namespace fotolode {
namespace {

// 0xFFFF is a marker and not a length, so the longest text a string field can hold is 65534 bytes.
constexpr std::uint64_t kAbsentString = 0xFFFF;
// Mode (2), passed over (16), three stamps (12), length (8), a byte and the property count.
constexpr std::uint64_t kFixedBlockSize = 40;

struct FileBytes {
  std::unique_ptr<std::byte[]> bytes;
  std::size_t size = 0;
};

// A catalogue of tens of megabytes read into small pages takes a fault for every 4 KB of it.
void preferHugePages(std::byte* bytes, std::size_t size) {
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  // Below 8 MiB the hint is not given.
  if (size < 4 * kHugePage) return;
  // The start is rounded up and the end down to 2 MiB bounds, so the advice stays inside the
  // buffer: 10 MiB at 0x201000 gives 0x400000 to 0xC00000, the 8 MiB in the middle. The result of
  // madvise is ignored because it is only a hint; on failure the pages stay ordinary.
  const auto start = (reinterpret_cast<std::uintptr_t>(bytes) + kHugePage - 1) & ~(kHugePage - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(bytes) + size) & ~(kHugePage - 1);
  if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

// The whole file, read into memory that was never zero-filled; a file that shrinks meanwhile
// gives what is there.
Result<FileBytes, FileReadError> readWhole(const std::filesystem::path& path) {
  auto file = ReadOnlyFile::open(path);
  if (!file) return file.error();
  // Checked before the allocation, so an oversized file costs no memory.
  if (file->size() > ReadOnlyFile::kDefaultLimit) return FileReadError::TooLarge;
  const auto wanted = static_cast<std::size_t>(file->size());
  // Plain new[] leaves the bytes uninitialised, where make_unique would clear them. Only the first
  // read.size bytes may be looked at.
  FileBytes read{std::unique_ptr<std::byte[]>(new std::byte[wanted]), 0};
  // Has to come before the read, since the hint is of use while the pages are still untouched.
  preferHugePages(read.bytes.get(), wanted);
  while (read.size < wanted) {
    // pread may return less than was asked for, so each turn continues at the count reached so
    // far.
    ssize_t got =
        ::pread(file->descriptor(), read.bytes.get() + read.size, wanted - read.size, static_cast<off_t>(read.size));
    if (got < 0) {
      if (errno == EINTR) continue;
      return FileReadError::Unreadable;
    }
    if (got == 0) break;
    read.size += static_cast<std::size_t>(got);
  }
  return read;
}

bool isHexValued(std::string_view propertyName) {
  return propertyName == "com.apple.assetsd.UUID" || propertyName == "com.apple.installd.static_usage";
}

ReadFailure failureOf(FileReadError error, const std::filesystem::path& mbdbFilePath) {
  auto kind = error == FileReadError::NotFound ? ReadFailure::Kind::Missing : ReadFailure::Kind::Damaged;
  return ReadFailure{kind, mbdbFilePath, describe(error)};
}

// Why the first bytes of a file (all of it, where it is shorter) cannot begin a catalogue.
std::optional<ReadFailure> headerFailure(ByteView bytes, const std::filesystem::path& mbdbFilePath) {
  if (bytes.empty()) return ReadFailure{ReadFailure::Kind::Damaged, mbdbFilePath, "the file is empty"};
  if (bytes.size() < iOS5MBDBReader::kHeaderSize) {
    return ReadFailure{ReadFailure::Kind::Damaged, mbdbFilePath, "the file ends inside its header"};
  }
  if (asText(bytes.first(iOS5MBDBReader::kMagic.size())) != iOS5MBDBReader::kMagic) {
    return ReadFailure{ReadFailure::Kind::Damaged, mbdbFilePath, "the file does not begin with \"mbdb\""};
  }
  return std::nullopt;
}

}  // namespace

Result<iOS5MBDBReader, ReadFailure> iOS5MBDBReader::open(const std::filesystem::path& mbdbFilePath) {
  auto contents = readWhole(mbdbFilePath);
  if (!contents) return failureOf(contents.error(), mbdbFilePath);
  if (auto failure = headerFailure(ByteView(contents->bytes.get(), contents->size), mbdbFilePath)) return *failure;
  iOS5MBDBReader reader(std::move(contents->bytes), contents->size);
  reader.file_ = mbdbFilePath;
  return reader;
}

Result<iOS5MBDBReader, ReadFailure> iOS5MBDBReader::openStreamed(const std::filesystem::path& mbdbFilePath,
                                                                 std::size_t windowBytes) {
  auto opened = ReadOnlyFile::open(mbdbFilePath);
  if (!opened) return failureOf(opened.error(), mbdbFilePath);
  if (opened->size() > ReadOnlyFile::kDefaultLimit) return failureOf(FileReadError::TooLarge, mbdbFilePath);
  auto file = std::make_shared<const ReadOnlyFile>(std::move(*opened));
  // No further than the size the file had when opened, as a read of the whole file goes: a file
  // that grows meanwhile gives no more records than one read at once.
  Source source = [file](std::byte* into, std::size_t count, std::uint64_t offset) {
    return file->readAt(into, count, offset);
  };
  return streamed(std::move(source), mbdbFilePath, windowBytes);
}

Result<iOS5MBDBReader, ReadFailure> iOS5MBDBReader::streamed(Source source, const std::filesystem::path& mbdbFilePath,
                                                             std::size_t windowBytes) {
  iOS5MBDBReader reader{Bytes{}};
  reader.file_ = mbdbFilePath;
  reader.source_ = std::move(source);
  reader.sourceEnded_ = false;
  // Room for the header at least, so that the first fill decides it.
  reader.windowCapacity_ = std::max<std::size_t>(windowBytes, kHeaderSize);
  reader.fileBytes_.reset(new std::byte[reader.windowCapacity_]);
  reader.position_ = 0;
  (void)reader.moveWindow();
  if (reader.sourceFailed_) return failureOf(FileReadError::Unreadable, mbdbFilePath);
  if (auto failure = headerFailure(reader.data_, mbdbFilePath)) return *failure;
  reader.position_ = kHeaderSize;
  return reader;
}

bool iOS5MBDBReader::moveWindow() {
  if (sourceEnded_) return false;
  const std::size_t kept = data_.size() - std::min<std::size_t>(position_, data_.size());
  std::byte* window = fileBytes_.get();
  if (kept == windowCapacity_) {
    // One record fills the window: it grows, as far as the file goes at most, since only a record
    // that fits is ever waited for.
    windowCapacity_ *= 2;
    std::unique_ptr<std::byte[]> wider(new std::byte[windowCapacity_]);
    std::memcpy(wider.get(), data_.data() + position_, kept);
    fileBytes_ = std::move(wider);
    window = fileBytes_.get();
  } else if (kept > 0) {
    std::memmove(window, data_.data() + position_, kept);
  }
  windowStart_ += std::min<std::uint64_t>(position_, data_.size());
  position_ = 0;
  std::size_t filled = kept;
  while (filled < windowCapacity_) {
    auto got = source_(window + filled, windowCapacity_ - filled, windowStart_ + filled);
    if (!got || *got == 0) {
      sourceFailed_ = !got;
      sourceEnded_ = true;
      break;
    }
    filled += std::min(*got, windowCapacity_ - filled);
  }
  data_ = ByteView(window, filled);
  return filled > kept;
}

void iOS5MBDBReader::windowOverRecord() {
  while (!sourceEnded_ && (position_ >= data_.size() || !extentAt(position_))) {
    if (!moveWindow()) break;
  }
}

// Drops the reason for a failed read and does not look at the magic: data_ stays empty and the
// first nextEntry() gives none. Callers that need the reason use open().
iOS5MBDBReader::iOS5MBDBReader(const std::filesystem::path& mbdbFilePath) : file_(mbdbFilePath) {
  if (auto contents = readWhole(mbdbFilePath)) {
    fileBytes_ = std::move(contents->bytes);
    data_ = ByteView(fileBytes_.get(), contents->size);
  }
}

iOS5MBDBReader::iOS5MBDBReader(Bytes data) : givenBytes_(std::move(data)), data_(givenBytes_) {}

// data_ views the buffer through fileBytes_, so fileBytes_ must stay declared before it in the
// class.
iOS5MBDBReader::iOS5MBDBReader(std::unique_ptr<std::byte[]> bytes, std::size_t size)
    : fileBytes_(std::move(bytes)), data_(fileBytes_.get(), size) {}

std::optional<RecordDictionary> iOS5MBDBReader::nextEntry() {
  windowOverRecord();
  if (position_ >= data_.size()) return std::nullopt;
  return dictionaryFromOffset(position_);
}

std::optional<iOS5MBDBReader::Extent> iOS5MBDBReader::extentAt(std::uint64_t offset) const {
  Extent extent;
  auto domain = stringBytes(offset);
  if (!domain) return std::nullopt;
  extent.domain = *domain;
  // Path, link target, data hash and the field read as "something".
  for (int field = 0; field < 4; ++field) {
    if (!stringBytes(offset)) return std::nullopt;
  }
  if (!fits(offset, kFixedBlockSize)) return std::nullopt;
  const auto count = static_cast<std::uint64_t>(bigEndianInt(data_.subspan(offset + kFixedBlockSize - 1, 1)));
  offset += kFixedBlockSize;
  for (std::uint64_t i = 0; i < count; ++i) {
    auto name = stringBytes(offset);
    if (!name || !stringBytes(offset)) return std::nullopt;
    if (asText(*name) == "domain") extent.domainProperty = true;
  }
  extent.end = offset;
  return extent;
}

std::optional<RecordDictionary> iOS5MBDBReader::nextEntryOfDomain(std::string_view domain) {
  while (true) {
    if (position_ >= data_.size() && !moveWindow()) break;
    auto extent = extentAt(position_);
    // A record across the window's edge: the window moves on to hold it, and it is looked at again.
    if (!extent && moveWindow()) continue;
    // Another domain's record that fits is passed over; anything else is parsed as nextEntry()
    // would, so that a record cut short ends the pass the same way.
    if (extent && !extent->domainProperty && asText(extent->domain) != domain) {
      ++entries_;
      position_ = extent->end;
      continue;
    }
    auto record = dictionaryFromOffset(position_);
    if (!record) return std::nullopt;
    if (record->domain() == domain) return record;
  }
  return std::nullopt;
}

LoadOutcome iOS5MBDBReader::outcome() const {
  // A file that could not be read to its end is not one cut short: what follows may be there.
  if (sourceFailed_) return failureOf(FileReadError::Unreadable, file_).outcome();
  if (!cutAt_) return LoadOutcome{LoadStatus::Complete, file_, {}};
  return LoadOutcome{LoadStatus::Truncated, file_,
                     "the file ends inside record " + std::to_string(entries_ + 1) + ", which starts at byte " +
                         std::to_string(*cutAt_) + " of " + std::to_string(windowStart_ + data_.size())};
}

std::optional<std::uint64_t> iOS5MBDBReader::int8fromOffset(std::uint64_t& offset) const {
  if (!fits(offset, 1)) return std::nullopt;
  auto value = static_cast<std::uint64_t>(bigEndianInt(data_.subspan(offset, 1)));
  offset += 1;
  return value;
}

std::optional<std::int64_t> iOS5MBDBReader::int32fromOffset(std::uint64_t& offset) const {
  if (!fits(offset, 4)) return std::nullopt;
  std::int64_t value = bigEndianInt(data_.subspan(offset, 4));
  offset += 4;
  return value;
}

std::optional<std::uint64_t> iOS5MBDBReader::int64fromOffset(std::uint64_t& offset) const {
  if (!fits(offset, 8)) return std::nullopt;
  std::uint64_t value = number(data_.subspan(offset, 8));
  offset += 8;
  return value;
}

// Gives a view into data_ without copying, valid only while the buffer lives. An absent string and
// one of length 0 both give an empty view; none means the field does not fit. With 00 03 41 42 43
// at offset 10, the view covers bytes 12 to 14 and the offset becomes 15.
std::optional<ByteView> iOS5MBDBReader::stringBytes(std::uint64_t& offset) const {
  if (!fits(offset, 2)) return std::nullopt;
  auto length = static_cast<std::uint64_t>(bigEndianInt(data_.subspan(offset, 2)));
  if (length == kAbsentString) {
    offset += 2;
    return ByteView();
  }
  // The offset has not moved yet, so a length pointing past the end leaves it at the start of the
  // field.
  if (!fits(offset + 2, length)) return std::nullopt;
  ByteView bytes = data_.subspan(offset + 2, length);
  offset += 2 + length;
  return bytes;
}

std::optional<std::string> iOS5MBDBReader::stringFromOffset(std::uint64_t& offset) const {
  auto bytes = stringBytes(offset);
  if (!bytes) return std::nullopt;
  return std::string(asText(*bytes));
}

std::optional<std::string> iOS5MBDBReader::hexStringFromOffset(std::uint64_t& offset) const {
  auto bytes = stringBytes(offset);
  if (!bytes) return std::nullopt;
  return stringWithHexBytes(*bytes);
}

std::optional<RecordDictionary> iOS5MBDBReader::dictionaryFromOffset(std::uint64_t offset) {
  auto parse = [this](std::uint64_t& at) -> std::optional<RecordDictionary> {
    RecordDictionary record;
    auto domain = stringBytes(at);
    if (!domain) return std::nullopt;
    if (!lastDomain_ || *lastDomain_ != asText(*domain)) {
      lastDomain_ = std::make_shared<const std::string>(asText(*domain));
    }
    record.domain_ = lastDomain_;
    for (std::string* text : {&record.path_, &record.linkTarget_}) {
      auto bytes = stringBytes(at);
      if (!bytes) return std::nullopt;
      text->assign(asText(*bytes));
    }
    auto dataHash = stringBytes(at);
    if (!dataHash) return std::nullopt;
    record.dataHash_ = stringWithHexBytes(*dataHash);
    auto something = stringBytes(at);
    if (!something) return std::nullopt;
    record.something_.assign(asText(*something));

    // Fields 6 to 14 are fixed in size: once the block fits, none of its reads can fail.
    if (!fits(at, kFixedBlockSize)) return std::nullopt;
    ByteView block = data_.subspan(at, kFixedBlockSize);
    auto field = [&block](std::size_t from, std::size_t width) { return bigEndianInt(block.subspan(from, width)); };
    record.mode_ = static_cast<std::uint8_t>(field(0, 1));
    record.mode2_ = static_cast<std::uint8_t>(field(1, 1));
    record.creationDate_ = static_cast<std::uint32_t>(field(18, 4));
    record.modificationDate_ = static_cast<std::uint32_t>(field(22, 4));
    record.addedDate_ = static_cast<std::uint32_t>(field(26, 4));
    record.filelength_ = number(block.subspan(30, 8));
    record.something2_ = static_cast<std::uint8_t>(field(38, 1));
    const auto count = static_cast<std::uint64_t>(field(39, 1));
    at += kFixedBlockSize;

    for (std::uint64_t i = 0; i < count; ++i) {
      auto name = stringFromOffset(at);
      if (!name) return std::nullopt;
      auto value = isHexValued(*name) ? hexStringFromOffset(at) : stringFromOffset(at);
      if (!value) return std::nullopt;
      record.addProperty(std::move(*name), std::move(*value));
    }
    return record;
  };

  const std::uint64_t start = offset;
  std::optional<RecordDictionary> record = parse(offset);
  if (record) {
    ++entries_;
    position_ = offset;
  } else {
    cutAt_ = windowStart_ + start;
    position_ = data_.size();
  }
  return record;
}

}  // namespace fotolode
