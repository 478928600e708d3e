#include "formats/iOS5MBDBReader.h"

#include "formats/BinaryMethods.h"
#include "platform/ReadOnlyFile.h"

namespace fotolode {
namespace {

constexpr std::uint64_t kAbsentString = 0xFFFF;
// Passed over between the mode and the timestamps.
constexpr std::uint64_t kSkippedBytes = 16;
constexpr std::uint64_t kFixedBlockSize = 1 + 1 + kSkippedBytes + 3 * 4 + 8 + 1 + 1;
static_assert(kFixedBlockSize == 40);

Bytes contentsOf(const std::filesystem::path& path) {
  auto contents = ReadOnlyFile::readAll(path);
  if (!contents) return {};
  return std::move(contents->bytes);
}

bool isHexValued(std::string_view propertyName) {
  return propertyName == "com.apple.assetsd.UUID" || propertyName == "com.apple.installd.static_usage";
}

}  // namespace

iOS5MBDBReader::iOS5MBDBReader(const std::filesystem::path& mbdbFilePath) : data_(contentsOf(mbdbFilePath)) {}

iOS5MBDBReader::iOS5MBDBReader(Bytes data) : data_(std::move(data)) {}

std::optional<RecordDictionary> iOS5MBDBReader::nextEntry() {
  if (position_ >= data_.size()) return std::nullopt;
  return dictionaryFromOffset(position_);
}

std::optional<std::uint64_t> iOS5MBDBReader::int8fromOffset(std::uint64_t& offset) const {
  if (offset > data_.size() || !fits(offset, 1)) return std::nullopt;
  auto value = static_cast<std::uint64_t>(bigEndianInt(ByteView(data_).subspan(offset, 1)));
  offset += 1;
  return value;
}

std::optional<std::int64_t> iOS5MBDBReader::int32fromOffset(std::uint64_t& offset) const {
  if (offset > data_.size() || !fits(offset, 4)) return std::nullopt;
  std::int64_t value = bigEndianInt(ByteView(data_).subspan(offset, 4));
  offset += 4;
  return value;
}

std::optional<std::uint64_t> iOS5MBDBReader::int64fromOffset(std::uint64_t& offset) const {
  if (offset > data_.size() || !fits(offset, 8)) return std::nullopt;
  std::uint64_t value = number(ByteView(data_).subspan(offset, 8));
  offset += 8;
  return value;
}

std::optional<ByteView> iOS5MBDBReader::stringBytes(std::uint64_t& offset) const {
  if (offset > data_.size() || !fits(offset, 2)) return std::nullopt;
  auto length = static_cast<std::uint64_t>(bigEndianInt(ByteView(data_).subspan(offset, 2)));
  if (length == kAbsentString) {
    offset += 2;
    return ByteView();
  }
  if (!fits(offset + 2, length)) return std::nullopt;
  ByteView bytes = ByteView(data_).subspan(offset + 2, length);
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
    auto domain = stringFromOffset(at);
    if (!domain) return std::nullopt;
    auto path = stringFromOffset(at);
    if (!path) return std::nullopt;
    auto linkTarget = stringFromOffset(at);
    if (!linkTarget) return std::nullopt;
    auto dataHash = hexStringFromOffset(at);
    if (!dataHash) return std::nullopt;
    auto something = stringFromOffset(at);
    if (!something) return std::nullopt;
    record.domain_ = std::move(*domain);
    record.path_ = std::move(*path);
    record.linkTarget_ = std::move(*linkTarget);
    record.dataHash_ = std::move(*dataHash);
    record.something_ = std::move(*something);

    // Fields 6 to 14 are fixed in size: once the block fits, none of its reads can fail.
    if (!fits(at, kFixedBlockSize)) return std::nullopt;
    record.mode_ = static_cast<std::uint8_t>(*int8fromOffset(at));
    record.mode2_ = static_cast<std::uint8_t>(*int8fromOffset(at));
    at += kSkippedBytes;
    record.creationDate_ = static_cast<std::uint32_t>(*int32fromOffset(at));
    record.modificationDate_ = static_cast<std::uint32_t>(*int32fromOffset(at));
    record.addedDate_ = static_cast<std::uint32_t>(*int32fromOffset(at));
    record.filelength_ = *int64fromOffset(at);
    record.something2_ = static_cast<std::uint8_t>(*int8fromOffset(at));
    const std::uint64_t count = *int8fromOffset(at);

    for (std::uint64_t i = 0; i < count; ++i) {
      auto name = stringFromOffset(at);
      if (!name) return std::nullopt;
      auto value = isHexValued(*name) ? hexStringFromOffset(at) : stringFromOffset(at);
      if (!value) return std::nullopt;
      record.addProperty(std::move(*name), std::move(*value));
    }
    return record;
  };

  std::optional<RecordDictionary> record;
  if (offset <= data_.size()) record = parse(offset);
  position_ = record ? offset : data_.size();
  return record;
}

}  // namespace fotolode
