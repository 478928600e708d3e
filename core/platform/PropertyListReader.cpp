/*
 * Turns the bytes of a property list, from memory or from a file, into a PropertyList. Files pass
 * through read(), which looks at the first bytes before loading the rest and then calls parse().
 * parse() sends binary lists to BinaryPropertyListParser; XML is first measured for depth, then
 * parsed by libplist and copied by Converter into a value that no longer depends on the libplist
 * tree. Failures of each stage are mapped to PropertyListError.
 */
#include "platform/PropertyListReader.h"

#include <cstring>
#include <limits>
#include <memory>

#include <plist/plist.h>

#include "platform/BinaryPropertyListParser.h"
#include "platform/PlistNode.h"
#include "platform/XmlDepthScan.h"

#include "platform/PropertyListEpoch.h"

namespace fotolode {
namespace {

// Turns the tree libplist parsed from XML into our value.
struct Converter {
  // Tells the two causes of an empty result apart: set when the depth limit was hit, left false
  // when a node could not be converted.
  bool tooDeep = false;

  // Copies a node and everything below it. One failing descendant fails the whole tree, so a
  // caller does not get a partial value.
  std::optional<PropertyList> convert(plist_t node, int depth) {
    if (depth > PropertyListReader::kMaxDepth) {
      tooDeep = true;
      return std::nullopt;
    }
    switch (plist_get_node_type(node)) {
      case PLIST_BOOLEAN: {
        std::uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return PropertyList(value != 0);
      }
      case PLIST_UINT: {
        std::uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return PropertyList(PropertyList::Integer{value});
      }
      case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return PropertyList(value);
      }
      case PLIST_STRING: {
        std::uint64_t length = 0;
        const char* value = plist_get_string_ptr(node, &length);
        // Built from pointer and length, so the text is not cut at a NUL byte.
        return PropertyList(value ? std::string(value, length) : std::string());
      }
      case PLIST_DATA: {
        std::uint64_t length = 0;
        const char* value = plist_get_data_ptr(node, &length);
        Bytes bytes(value ? length : 0);
        // An empty vector's data() may be null, which memcpy does not allow even for a length of
        // 0.
        if (!bytes.empty()) std::memcpy(bytes.data(), value, length);
        return PropertyList(std::move(bytes));
      }
      case PLIST_DATE: {
        std::int32_t seconds = 0;
        std::int32_t micros = 0;
        plist_get_date_val(node, &seconds, &micros);
        // libplist counts from 2001, TimePoint here from 1970: a stored 0 seconds becomes
        // 978307200, which is 2001-01-01.
        return PropertyList(
            TimePoint(std::chrono::seconds(kPropertyListEpochOffset + seconds) + std::chrono::microseconds(micros)));
      }
      case PLIST_UID: {
        std::uint64_t value = 0;
        plist_get_uid_val(node, &value);
        return PropertyList(PropertyList::Uid{value});
      }
      case PLIST_ARRAY: {
        PropertyList::Array items;
        std::uint32_t count = plist_array_get_size(node);
        items.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
          plist_t item = plist_array_get_item(node, i);
          // A missing item gives up the array rather than shifting the later items to lower
          // indexes.
          if (!item) return std::nullopt;
          auto value = convert(item, depth + 1);
          if (!value) return std::nullopt;
          items.push_back(std::move(*value));
        }
        return PropertyList(std::move(items));
      }
      case PLIST_DICT: {
        PropertyList::Dictionary entries;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        if (!iter) return PropertyList(std::move(entries));
        // The iterator is the caller's to free; the owner does so on the early return below as
        // well.
        std::unique_ptr<void, decltype(&std::free)> iterOwner(iter, &std::free);
        for (;;) {
          char* key = nullptr;
          plist_t item = nullptr;
          plist_dict_next_item(node, iter, &key, &item);
          // A null item marks the end of the dictionary.
          if (!item) {
            std::free(key);
            break;
          }
          std::string name = key ? std::string(key) : std::string();
          // The key is a copy owned by the caller. It is freed before the recursion, so a failing
          // value cannot leak it.
          std::free(key);
          auto value = convert(item, depth + 1);
          if (!value) return std::nullopt;
          entries.insert_or_assign(std::move(name), std::move(*value));
        }
        return PropertyList(std::move(entries));
      }
      case PLIST_NONE:
      default:
        return std::nullopt;
    }
  }
};

}  // namespace

const char* describe(PropertyListError error) {
  switch (error) {
    case PropertyListError::FileMissing:
      return "no such file";
    case PropertyListError::FileUnreadable:
      return "file unreadable";
    case PropertyListError::NotAPropertyList:
      return "not a property list";
    case PropertyListError::TooDeep:
      return "property list nested too deeply";
    case PropertyListError::TooLarge:
      return "property list expands beyond its budget";
  }
  // Reached only by a value outside the enumeration; the switch has no default, so compilers can
  // warn of an enumerator left out.
  return "not a property list";
}

// A cheap test on the first bytes: true means only that parsing is worth trying.
bool PropertyListReader::mayBePropertyList(ByteView head) {
  std::string_view text = asText(head);
  if (text.substr(0, 6) == "bplist") return true;
  // XML, possibly after a byte-order mark and blanks.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  // Skips just the four blanks XML allows.
  while (!text.empty() &&
         (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' || text.front() == '\n')) {
    text.remove_prefix(1);
  }
  // A head of nothing but blanks leaves empty text and passes, since the '<' may come after the
  // bytes looked at. An empty head passes too, so callers test for that themselves.
  return text.empty() || text.front() == '<';
}

Result<PropertyList, PropertyListError> PropertyListReader::parse(ByteView bytes) {
  // plist_from_memory takes a 32-bit length; this limit keeps the cast below from cutting the size
  // short.
  if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
    return PropertyListError::NotAPropertyList;
  }
  if (!mayBePropertyList(bytes.first(std::min<std::size_t>(bytes.size(), 64)))) {
    return PropertyListError::NotAPropertyList;
  }
  // Binary property lists are read by our own parser: the system's libplist aborts the process on
  // a string with a NUL byte inside, which any damaged or hostile file can hold.
  if (asText(bytes).substr(0, 6) == "bplist") {
    // The answer is final either way: a binary list that fails here is not tried with libplist.
    auto parsed = BinaryPropertyListParser::parse(bytes);
    if (parsed) return std::move(*parsed);
    switch (parsed.error()) {
      case BinaryPropertyListError::TooDeep:
        return PropertyListError::TooDeep;
      case BinaryPropertyListError::TooLarge:
        return PropertyListError::TooLarge;
      // The parser's remaining errors all mean damaged or foreign data to our callers.
      default:
        return PropertyListError::NotAPropertyList;
    }
  }
  // libplist builds the tree without recursing but frees it recursively, so a deep one must never
  // reach it. The top value is at depth 0 and inside the <plist> element, so a value at depth d is
  // an element at depth d + 2.
  switch (XmlDepthScan::measure(asText(bytes), kMaxDepth + 2)) {
    case XmlDepth::Within:
      break;
    case XmlDepth::TooDeep:
      return PropertyListError::TooDeep;
    // When the scan cannot settle the depth, the text is refused, because libplist may be given
    // only what is known to be shallow enough.
    case XmlDepth::Unclear:
      return PropertyListError::NotAPropertyList;
  }
  plist_t root = nullptr;
  plist_from_memory(reinterpret_cast<const char*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()), &root);
  // Takes the tree before any return below, so it is freed on failure and on success alike; by
  // then the result holds its own copies.
  PlistNode owner(root);
  if (!root) return PropertyListError::NotAPropertyList;
  Converter converter;
  auto value = converter.convert(root, 0);
  if (!value) return converter.tooDeep ? PropertyListError::TooDeep : PropertyListError::NotAPropertyList;
  return std::move(*value);
}

Result<PropertyList, PropertyListError> PropertyListReader::readFile(const std::filesystem::path& path) {
  // A failed open is passed on inside the Result, and read() translates it.
  return read(ReadOnlyFile::open(path));
}

Result<PropertyList, PropertyListError> PropertyListReader::readFileBeneath(const std::filesystem::path& folder,
                                                                            const std::filesystem::path& relative) {
  return read(ReadOnlyFile::openBeneath(folder, relative));
}

// Shared end of both file readers. Only a file that was not found counts as missing; other
// failures to open it count as unreadable.
Result<PropertyList, PropertyListError> PropertyListReader::read(Result<ReadOnlyFile, FileReadError> file) {
  if (!file) {
    return file.error() == FileReadError::NotFound ? PropertyListError::FileMissing : PropertyListError::FileUnreadable;
  }
  // Enough for the format test, so a large file of another kind is turned away without being
  // loaded.
  auto head = file->readPrefix(64);
  if (!head) return PropertyListError::FileUnreadable;
  // The emptiness test is needed because mayBePropertyList accepts an empty head.
  if (head->empty() || !mayBePropertyList(*head)) return PropertyListError::NotAPropertyList;
  auto bytes = file->readAll(std::numeric_limits<std::uint32_t>::max());
  if (!bytes) {
    // A file over the 32-bit limit gets the same answer as parse() gives for such a size.
    // PropertyListError::TooLarge is kept for binary lists that expand beyond their budget.
    return bytes.error() == FileReadError::TooLarge ? PropertyListError::NotAPropertyList
                                                    : PropertyListError::FileUnreadable;
  }
  return parse(*bytes);
}

}  // namespace fotolode
