/*
 * Encodes a PropertyList as XML or binary through a tree of libplist nodes. encode has toNode
 * build the whole tree by recursion, keeps its root in a PlistNode, and copies the buffer libplist
 * allocates into Bytes before freeing it.
 */
#include "platform/PropertyListWriter.h"

#include <cstdlib>

#include <plist/plist.h>

#include "platform/PlistNode.h"

#include "platform/PropertyListEpoch.h"

namespace fotolode {
namespace {

// A node added to an array or dictionary belongs to that container from then on, so the root is
// the only node left to own.
plist_t toNode(const PropertyList& value) {
  if (auto flag = value.asBool()) return plist_new_bool(*flag ? 1 : 0);
  if (auto number = value.asUnsigned()) return plist_new_uint(*number);
  if (auto real = value.asReal()) return plist_new_real(*real);
  if (const std::string* text = value.asString()) return plist_new_string(text->c_str());
  if (const Bytes* data = value.asData()) {
    return plist_new_data(reinterpret_cast<const char*>(data->data()), data->size());
  }
  if (auto date = value.asDate()) {
    auto since1970 = std::chrono::duration_cast<std::chrono::microseconds>(date->time_since_epoch()).count();
    std::int64_t seconds = since1970 / 1'000'000 - kPropertyListEpochOffset;
    std::int64_t micros = since1970 % 1'000'000;
    // Division truncates toward zero, so a time before 1970 can leave negative microseconds. For
    // -1,500,000 the quotient is -1 and the remainder -500,000; borrowing a second gives -2 and
    // 500,000, the same instant.
    if (micros < 0) {
      micros += 1'000'000;
      seconds -= 1;
    }
    return plist_new_date(static_cast<std::int32_t>(seconds), static_cast<std::int32_t>(micros));
  }
  if (auto uid = value.asUid()) return plist_new_uid(uid->index);
  if (const PropertyList::Array* items = value.asArray()) {
    plist_t array = plist_new_array();
    for (const PropertyList& item : *items) plist_array_append_item(array, toNode(item));
    return array;
  }
  // A value that matches no kind above becomes an empty dictionary.
  plist_t dictionary = plist_new_dict();
  if (const PropertyList::Dictionary* entries = value.asDictionary()) {
    for (const auto& [key, item] : *entries) plist_dict_set_item(dictionary, key.c_str(), toNode(item));
  }
  return dictionary;
}

}  // namespace

Bytes PropertyListWriter::encode(const PropertyList& value, PropertyListFormat format) {
  PlistNode root(toNode(value));
  char* buffer = nullptr;
  std::uint32_t length = 0;
  if (format == PropertyListFormat::Xml) {
    plist_to_xml(root.get(), &buffer, &length);
  } else {
    plist_to_bin(root.get(), &buffer, &length);
  }
  Bytes bytes(reinterpret_cast<const std::byte*>(buffer), reinterpret_cast<const std::byte*>(buffer) + length);
  std::free(buffer);
  return bytes;
}

}  // namespace fotolode
