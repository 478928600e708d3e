/*
 * Answers questions about a binary property list straight from its buffer, without building a
 * tree. open() keeps the trailer's layout, header() turns an object index into a marker, a count
 * and the place of the body, and the value accessors check kind and length before they read.
 * Objects are plain indexes, decoded again at each question. Text and data come back as views of
 * the caller's bytes, which must outlive them.
 */
#include "platform/BinaryPropertyListView.h"

#include "platform/BigEndian.h"
#include "platform/BinaryPropertyListTrailer.h"

namespace fotolode {
namespace {

constexpr std::size_t kHeaderSize = BinaryPropertyListTrailer::kHeaderSize;

}  // namespace

std::uint64_t BinaryPropertyListView::readUnsigned(std::size_t offset, std::size_t width) const {
  return readBigEndian(bytes_, offset, width);
}

std::optional<BinaryPropertyListView> BinaryPropertyListView::open(ByteView bytes) {
  auto trailer = BinaryPropertyListTrailer::read(bytes);
  if (!trailer) return std::nullopt;
  BinaryPropertyListView view(bytes);
  view.offsetSize_ = trailer->offsetSize;
  view.refSize_ = trailer->refSize;
  view.objectCount_ = trailer->objectCount;
  view.tableOffset_ = trailer->tableOffset;
  view.top_ = trailer->top;
  return view;
}

std::optional<BinaryPropertyListView::Header> BinaryPropertyListView::header(Object object) const {
  if (object >= objectCount_) return std::nullopt;
  std::uint64_t offset = readUnsigned(tableOffset_ + object * offsetSize_, offsetSize_);
  if (offset < kHeaderSize || offset >= tableOffset_) return std::nullopt;
  Header result;
  result.body = static_cast<std::size_t>(offset) + 1;
  result.marker = std::to_integer<std::uint8_t>(bytes_[static_cast<std::size_t>(offset)]);
  // For kinds without a count this is just the marker's low nibble; integer() and uid() work out
  // their widths from the marker instead.
  result.count = result.marker & 0x0F;
  std::uint8_t kind = result.marker >> 4;
  bool counted = kind == 0x4 || kind == 0x5 || kind == 0x6 || kind == 0xA || kind == 0xC || kind == 0xD;
  if (counted && result.count == 0x0F) {
    if (result.body >= tableOffset_) return std::nullopt;
    std::uint8_t intMarker = std::to_integer<std::uint8_t>(bytes_[result.body]);
    if ((intMarker & 0xF0) != 0x10 || (intMarker & 0x0F) > 3) return std::nullopt;
    std::size_t width = std::size_t{1} << (intMarker & 0x0F);
    // body is below tableOffset_ here, so the subtraction cannot wrap. With the table at 100 and
    // body at 98, one byte is left: a 1-byte count fits and a 2-byte one is refused.
    if (width > tableOffset_ - result.body - 1) return std::nullopt;
    result.count = readUnsigned(result.body + 1, width);
    result.body += 1 + width;
  }
  // body is at most tableOffset_ on this path, which lets the accessors compute tableOffset_ -
  // body without a check of their own.
  return result;
}

std::optional<BinaryPropertyListView::Object> BinaryPropertyListView::reference(std::size_t offset) const {
  std::uint64_t object = readUnsigned(offset, refSize_);
  // A reference is only known to name an entry of the table; whether that object is sound is found
  // out when header() reads it.
  if (object >= objectCount_) return std::nullopt;
  return static_cast<Object>(object);
}

bool BinaryPropertyListView::isDictionary(Object object) const {
  auto h = header(object);
  return h && (h->marker >> 4) == 0xD;
}

std::optional<BinaryPropertyListView::Object> BinaryPropertyListView::valueForKey(Object dictionary,
                                                                                  std::string_view key) const {
  std::optional<Object> found;
  forEachEntry(dictionary, [&](std::string_view name, Object value) {
    // The first entry with the name wins and later ones are passed over, whereas the tree parser
    // keeps the last.
    if (!found && name == key) found = value;
  });
  return found;
}

std::optional<BinaryPropertyListView::Object> BinaryPropertyListView::element(Object array,
                                                                              std::size_t position) const {
  auto h = header(array);
  // Only arrays are indexed; a set (0xC) gives nothing here.
  if (!h || (h->marker >> 4) != 0xA) return std::nullopt;
  // Once the whole reference list is known to fit before the table, a position below the count can
  // be multiplied and read without overflow.
  if (h->count > (tableOffset_ - h->body) / refSize_ || position >= h->count) return std::nullopt;
  return reference(h->body + position * refSize_);
}

std::optional<std::uint64_t> BinaryPropertyListView::integer(Object object) const {
  auto h = header(object);
  if (!h || (h->marker >> 4) != 0x1) return std::nullopt;
  std::size_t width = std::size_t{1} << (h->marker & 0x0F);
  if (width > 16 || width > tableOffset_ - h->body) return std::nullopt;
  // A 16-byte integer holds a 64-bit value in its low half.
  std::size_t skip = width > 8 ? width - 8 : 0;
  return readUnsigned(h->body + skip, width - skip);
}

std::optional<std::uint64_t> BinaryPropertyListView::uid(Object object) const {
  auto h = header(object);
  if (!h || (h->marker >> 4) != 0x8) return std::nullopt;
  // The low nibble is the width less one, so 0x81 means two bytes.
  std::size_t width = (h->marker & 0x0F) + std::size_t{1};
  if (width > 8 || width > tableOffset_ - h->body) return std::nullopt;
  return readUnsigned(h->body, width);
}

std::optional<std::string_view> BinaryPropertyListView::asciiString(Object object) const {
  auto h = header(object);
  // Text stored as UTF-16 (0x6) gives nothing, since it could not be returned as a view without
  // conversion.
  if (!h || (h->marker >> 4) != 0x5 || h->count > tableOffset_ - h->body) return std::nullopt;
  return asText(bytes_.subspan(h->body, static_cast<std::size_t>(h->count)));
}

std::optional<ByteView> BinaryPropertyListView::data(Object object) const {
  auto h = header(object);
  if (!h || (h->marker >> 4) != 0x4 || h->count > tableOffset_ - h->body) return std::nullopt;
  // The count was checked against the room before the table, so narrowing it to size_t loses
  // nothing.
  return bytes_.subspan(h->body, static_cast<std::size_t>(h->count));
}

}  // namespace fotolode
