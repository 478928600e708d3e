/*
 * Turns a binary property list into a tree that owns its values, by recursive descent. run() takes
 * the layout from the checked trailer, sets the budgets and starts at the top object. object()
 * finds an object through the offset table and decodes scalars itself; for arrays and dictionaries
 * it hands over to container(), which calls object() for each reference. The budgets only shrink,
 * and onPath_ marks the containers being read, so a shared object is decoded again at each
 * reference while a cycle is refused. The first error ends the parse.
 */
#include "platform/BinaryPropertyListParser.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/BigEndian.h"
#include "platform/BinaryPropertyListTrailer.h"
#include "platform/PropertyListEpoch.h"

namespace fotolode {
namespace {

constexpr std::size_t kHeaderSize = BinaryPropertyListTrailer::kHeaderSize;

class Parser {
 public:
  explicit Parser(ByteView bytes) : bytes_(bytes) {}

  Result<PropertyList, BinaryPropertyListError> run() {
    BinaryPropertyListTrailer::Fault fault{};
    auto trailer = BinaryPropertyListTrailer::read(bytes_, &fault);
    if (!trailer) {
      return fault == BinaryPropertyListTrailer::Fault::BadHeader ? BinaryPropertyListError::BadHeader
                                                                  : BinaryPropertyListError::BadTrailer;
    }
    offsetSize_ = trailer->offsetSize;
    refSize_ = trailer->refSize;
    tableOffset_ = trailer->tableOffset;
    objectCount_ = trailer->objectCount;
    const std::size_t top = trailer->top;
    // Objects must end where the offset table starts, so a length that would run into the table
    // fails fits().
    objectsEnd_ = tableOffset_;
    // A tree costs at least one reference byte per object, so more objects than bytes means shared
    // references expanding a small file into a huge tree.
    budget_ = bytes_.size();
    byteBudget_ = BinaryPropertyListParser::byteBudget(bytes_.size());
    onPath_.assign(objectCount_, false);
    return object(static_cast<std::size_t>(top), 0);
  }

 private:
  std::uint8_t byteAt(std::size_t offset) const { return static_cast<std::uint8_t>(bytes_[offset]); }

  std::uint64_t readUnsigned(std::size_t offset, std::size_t width) const {
    return readBigEndian(bytes_, offset, width);
  }

  // Takes the bytes of a string or data value from the budget; false once it is spent.
  bool spend(std::uint64_t produced) {
    if (produced > byteBudget_) return false;
    byteBudget_ -= static_cast<std::size_t>(produced);
    return true;
  }

  // Whether [offset, offset + length) lies inside the object area.
  bool fits(std::size_t offset, std::uint64_t length) const {
    // The first test keeps the subtraction from wrapping, and comparing with the room left avoids
    // offset + length, which a huge length could overflow.
    return offset <= objectsEnd_ && length <= objectsEnd_ - offset;
  }

  bool objectOffset(std::size_t index, std::size_t& offset) const {
    // The trailer check made sure the table has room for objectCount_ entries, so an index below
    // that needs no further bounds check. With 2-byte entries, index 3 is read at tableOffset_ +
    // 6.
    std::uint64_t value = readUnsigned(tableOffset_ + index * offsetSize_, offsetSize_);
    if (value < kHeaderSize || value >= objectsEnd_) return false;
    offset = static_cast<std::size_t>(value);
    return true;
  }

  // The count in a marker's low nibble, or the integer object that follows when it is 0xF.
  bool count(std::size_t& offset, std::uint8_t marker, std::uint64_t& result) const {
    std::uint8_t low = marker & 0x0F;
    if (low != 0x0F) {
      result = low;
      return true;
    }
    if (!fits(offset, 1)) return false;
    // For the bytes 5F 11 01 00 the marker's nibble is 0xF, 0x11 announces a 2-byte integer and
    // the count is 256. The offset then moves on by 3, to the first byte of the text.
    std::uint8_t intMarker = byteAt(offset);
    if ((intMarker & 0xF0) != 0x10 || (intMarker & 0x0F) > 3) return false;
    std::size_t width = std::size_t{1} << (intMarker & 0x0F);
    if (!fits(offset + 1, width)) return false;
    result = readUnsigned(offset + 1, width);
    offset += 1 + width;
    return true;
  }

  Result<PropertyList, BinaryPropertyListError> object(std::size_t index, int depth) {
    if (index >= objectCount_) return BinaryPropertyListError::BadOffset;
    if (depth > BinaryPropertyListParser::kMaxDepth) return BinaryPropertyListError::TooDeep;
    if (onPath_[index]) return BinaryPropertyListError::BadObject;  // a cycle
    if (budget_ == 0) return BinaryPropertyListError::TooLarge;
    // Charged per visit, not per distinct object: one named by two references costs two.
    --budget_;
    std::size_t offset = 0;
    if (!objectOffset(index, offset)) return BinaryPropertyListError::BadOffset;

    // The offset now stands just after the marker. It may equal objectsEnd_, where fits() still
    // accepts an empty body.
    std::uint8_t marker = byteAt(offset++);
    switch (marker >> 4) {
      case 0x0:
        // Only the two booleans are accepted from this group; any other marker in it, 0x00
        // included, is refused.
        if (marker == 0x08) return PropertyList(false);
        if (marker == 0x09) return PropertyList(true);
        return BinaryPropertyListError::BadObject;
      case 0x1: {
        std::size_t width = std::size_t{1} << (marker & 0x0F);
        if (width > 16 || !fits(offset, width)) return BinaryPropertyListError::BadObject;
        // A 16-byte integer holds a 64-bit value in its low half.
        std::size_t skip = width > 8 ? width - 8 : 0;
        return PropertyList(PropertyList::Integer{readUnsigned(offset + skip, width - skip)});
      }
      case 0x2: {
        std::size_t width = std::size_t{1} << (marker & 0x0F);
        if ((width != 4 && width != 8) || !fits(offset, width)) return BinaryPropertyListError::BadObject;
        return PropertyList(readReal(offset, width));
      }
      case 0x3: {
        if (marker != 0x33 || !fits(offset, 8)) return BinaryPropertyListError::BadObject;
        double seconds = readReal(offset, 8) + static_cast<double>(kPropertyListEpochOffset);
        // Beyond about 285 years from 1970 a date is damage, and no longer fits in nanoseconds.
        if (!std::isfinite(seconds) || std::fabs(seconds) > 9e9) return BinaryPropertyListError::BadObject;
        // Rounded to whole microseconds, then scaled: 1.5 seconds gives 1,500,000 and then
        // 1,500,000,000 nanoseconds. At the 9e9 bound the result is 9e18, just under the 64-bit
        // limit of about 9.22e18.
        auto nanos = static_cast<std::int64_t>(std::llround(seconds * 1e6)) * 1000;
        return PropertyList(TimePoint(std::chrono::nanoseconds(nanos)));
      }
      case 0x4: {
        std::uint64_t length = 0;
        if (!count(offset, marker, length) || !fits(offset, length)) return BinaryPropertyListError::BadObject;
        // Spent before the copy is made, so a value beyond the budget is refused without
        // allocating it.
        if (!spend(length)) return BinaryPropertyListError::TooLarge;
        auto data = bytes_.subspan(offset, static_cast<std::size_t>(length));
        return PropertyList(Bytes(data.begin(), data.end()));
      }
      case 0x5: {
        std::uint64_t length = 0;
        if (!count(offset, marker, length) || !fits(offset, length)) return BinaryPropertyListError::BadObject;
        if (!spend(length)) return BinaryPropertyListError::TooLarge;
        return PropertyList(std::string(asText(bytes_.subspan(offset, static_cast<std::size_t>(length)))));
      }
      case 0x6: {
        std::uint64_t units = 0;
        // The bound on units comes first so that units * 2 here, and units * 3 below, cannot wrap.
        if (!count(offset, marker, units) || units > objectsEnd_ / 2 || !fits(offset, units * 2)) {
          return BinaryPropertyListError::BadObject;
        }
        // Each UTF-16 unit becomes at most three bytes of UTF-8.
        if (!spend(units * 3)) return BinaryPropertyListError::TooLarge;
        return PropertyList(utf16ToUtf8(offset, static_cast<std::size_t>(units)));
      }
      case 0x8: {
        // The nibble holds the width less one, unlike the integers' power of two: 0x80 has one
        // byte, 0x81 two.
        std::size_t width = (marker & 0x0F) + std::size_t{1};
        if (width > 8 || !fits(offset, width)) return BinaryPropertyListError::BadObject;
        return PropertyList(PropertyList::Uid{readUnsigned(offset, width)});
      }
      // Arrays (0xA) and sets (0xC) both come out as a PropertyList::Array.
      case 0xA:
      case 0xC:
        return container(offset, marker, index, depth, false);
      case 0xD:
        return container(offset, marker, index, depth, true);
      default:
        return BinaryPropertyListError::BadObject;
    }
  }

  Result<PropertyList, BinaryPropertyListError> container(std::size_t offset, std::uint8_t marker, std::size_t index,
                                                          int depth, bool isDictionary) {
    std::uint64_t entries = 0;
    if (!count(offset, marker, entries)) return BinaryPropertyListError::BadObject;
    // Doubling can wrap for a huge count, but the entries test that follows refuses such a count
    // whatever refs became. Once refs is within objectsEnd_ / refSize_, the product passed to
    // fits() cannot wrap. Three dictionary entries with 2-byte references need 12 bytes.
    std::uint64_t refs = isDictionary ? entries * 2 : entries;
    if (entries > objectsEnd_ || refs > objectsEnd_ / refSize_ || !fits(offset, refs * refSize_)) {
      return BinaryPropertyListError::BadObject;
    }
    auto ref = [&](std::uint64_t i) {
      return static_cast<std::size_t>(readUnsigned(offset + static_cast<std::size_t>(i) * refSize_, refSize_));
    };
    onPath_[index] = true;
    // Clears the mark on every way out, errors included. A container that has been left may then
    // be referenced again by a sibling; only a reference from inside itself counts as a cycle.
    struct Leave {
      std::vector<bool>& path;
      std::size_t index;
      ~Leave() { path[index] = false; }
    } leave{onPath_, index};

    if (!isDictionary) {
      PropertyList::Array items;
      // Each item costs at least one unit of budget, so reserving more than what is left would
      // only let a large count claim memory it can never fill.
      items.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(entries, budget_)));
      for (std::uint64_t i = 0; i < entries; ++i) {
        auto item = object(ref(i), depth + 1);
        if (!item) return item.error();
        items.push_back(std::move(*item));
      }
      return PropertyList(std::move(items));
    }
    PropertyList::Dictionary dictionary;
    for (std::uint64_t i = 0; i < entries; ++i) {
      auto key = object(ref(i), depth + 1);
      if (!key) return key.error();
      if (!key->asString()) return BinaryPropertyListError::BadObject;
      // The key references come first as a block, then the values in the same order: with 3
      // entries, key 1 goes with reference 4.
      auto value = object(ref(entries + i), depth + 1);
      if (!value) return value.error();
      // When a key is repeated, the last value wins.
      dictionary.insert_or_assign(*key->asString(), std::move(*value));
    }
    return PropertyList(std::move(dictionary));
  }

  // The big-endian bytes are gathered into an integer first, then its bit pattern is copied into
  // the floating-point type, so 0x3FC00000 reads as 1.5. Callers have checked that width is 4 or 8
  // and lies inside the object area.
  double readReal(std::size_t offset, std::size_t width) const {
    std::uint64_t bits = readUnsigned(offset, width);
    if (width == 4) {
      auto narrow = static_cast<std::uint32_t>(bits);
      float value = 0;
      std::memcpy(&value, &narrow, sizeof value);
      return value;
    }
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }

  std::string utf16ToUtf8(std::size_t offset, std::size_t units) const {
    std::string out;
    out.reserve(units);
    auto unit = [&](std::size_t i) { return static_cast<std::uint32_t>(readUnsigned(offset + 2 * i, 2)); };
    for (std::size_t i = 0; i < units; ++i) {
      std::uint32_t code = unit(i);
      // i + 1 < units must be tested before unit(i + 1) is read, or a high surrogate at the end
      // would read past the string.
      if (code >= 0xD800 && code <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
        // For D83D DE00, 0x3D << 10 is 0xF400, and adding 0x200 and 0x10000 gives 0x1F600. The
        // extra ++i steps over the second unit, which would otherwise be taken for a lone
        // surrogate.
        code = 0x10000 + ((code - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
        ++i;
      } else if (code >= 0xD800 && code <= 0xDFFF) {
        code = 0xFFFD;  // a lone surrogate
      }
      if (code < 0x80) {
        out.push_back(static_cast<char>(code));
      } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
      } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
      } else {
        // 0x1F600 becomes F0 9F 98 80: three bits in the lead byte, then six in each of the
        // others.
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
      }
    }
    return out;
  }

  // Borrowed for the length of the parse; text and data are copied out of it into the tree.
  ByteView bytes_;
  std::size_t offsetSize_ = 0;
  std::size_t refSize_ = 0;
  std::size_t tableOffset_ = 0;
  std::size_t objectCount_ = 0;
  std::size_t objectsEnd_ = 0;
  // Object visits still allowed, counted over the whole parse.
  std::size_t budget_ = 0;
  std::size_t byteBudget_ = 0;
  // One flag per object index, set while that container's entries are being read.
  std::vector<bool> onPath_;
};

}  // namespace

std::size_t BinaryPropertyListParser::byteBudget(std::size_t inputSize) {
  constexpr std::size_t kFloor = std::size_t{64} << 20;
  constexpr std::size_t kFactor = 32;
  // The result saturates instead of wrapping. Otherwise 1 MB of input gets the 64 MB floor, since
  // 32 MB is less, and 4 MB gets 128 MB.
  if (inputSize > std::numeric_limits<std::size_t>::max() / kFactor) return std::numeric_limits<std::size_t>::max();
  return std::max(kFloor, inputSize * kFactor);
}

Result<PropertyList, BinaryPropertyListError> BinaryPropertyListParser::parse(ByteView bytes) {
  return Parser(bytes).run();
}

}  // namespace fotolode
