/*
 * Builds a JSON document in one string, left to right, with no tree behind it. Every key and value
 * first passes through beforeValue(), which decides on the comma from two pieces of state: a stack
 * with one entry for each open object or array, and a flag set between a key and its value.
 * Strings go through writeString(), which checks and escapes them one UTF-8 sequence at a time.
 * The caller must pair each begin with its end and follow each key with one value, since nothing
 * here checks that.
 */
#include "JsonWriter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <cstdio>

namespace fotolode::cli {
namespace {

// Length of the valid UTF-8 sequence at the start of `text`, or 0.
std::size_t validSequenceLength(std::string_view text) {
  // Needs a non-empty text, as the lead byte is read at once. The unsigned cast keeps bytes from
  // 0x80 up from turning negative in the comparisons and shifts.
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(0);
  std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  // The size is tested before the continuation bytes are read, so a sequence cut off at the end of
  // the text counts as invalid.
  if (length == 0 || length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
  }
  // The shift leaves the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
  // C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
  std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) code = (code << 6) | (byte(i) & 0x3F);
  constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  // Refuses overlong forms, surrogates and codes past the Unicode range. C0 AF decodes to 0x2F,
  // below the 0x80 that two bytes must reach, so it is invalid.
  if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

bool JsonWriter::isValidUtf8(std::string_view text) {
  while (!text.empty()) {
    std::size_t length = validSequenceLength(text);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

std::string JsonWriter::base64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Rounds up to whole groups of four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = bytes.size() - i;
    // Three bytes fill 24 bits from the top, and missing ones stay zero. The single byte "M"
    // (0x4D) gives the indexes 19 and 16, then padding: "TQ==".
    std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (left > 1) group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    if (left > 2) group |= static_cast<unsigned char>(bytes[i + 2]);
    out.push_back(kAlphabet[(group >> 18) & 0x3F]);
    out.push_back(kAlphabet[(group >> 12) & 0x3F]);
    out.push_back(left > 1 ? kAlphabet[(group >> 6) & 0x3F] : '=');
    out.push_back(left > 2 ? kAlphabet[group & 0x3F] : '=');
  }
  return out;
}

JsonWriter& JsonWriter::nameField(std::string_view key, std::string_view bytes) {
  // The readable text comes first even when bytes were replaced in it; only the second field, such
  // as "fileNameBase64", restores them.
  this->key(key).value(bytes);
  if (isValidUtf8(bytes)) return *this;
  return this->key(std::string(key) + "Base64").value(base64(bytes));
}

void JsonWriter::beforeValue() {
  // The comma was already settled when the key was written, so its value follows the colon
  // directly.
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!first_.empty()) {
    // The first entry of a container only clears the mark; the ones after it put a comma in front.
    if (!first_.back()) out_.push_back(',');
    first_.back() = false;
  }
}

JsonWriter& JsonWriter::beginObject() {
  beforeValue();
  out_.push_back('{');
  first_.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::endObject() {
  // The pop uncovers the enclosing container's mark, already cleared when this object began, so
  // its next entry gets a comma. Calling this with nothing open would pop an empty vector.
  out_.push_back('}');
  first_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::beginArray() {
  beforeValue();
  out_.push_back('[');
  first_.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::endArray() {
  out_.push_back(']');
  first_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
  // Keys take the comma, as in {"a":1,"b":2, and the flag set below then spares the value one.
  beforeValue();
  writeString(name);
  out_.push_back(':');
  afterKey_ = true;
  return *this;
}

JsonWriter& JsonWriter::value(std::string_view text) {
  beforeValue();
  writeString(text);
  return *this;
}

JsonWriter& JsonWriter::value(const std::optional<std::string>& text) {
  return text ? value(*text) : null();
}

JsonWriter& JsonWriter::value(std::int64_t number) {
  beforeValue();
  out_ += std::to_string(number);
  return *this;
}

JsonWriter& JsonWriter::value(std::uint64_t number) {
  beforeValue();
  out_ += std::to_string(number);
  return *this;
}

JsonWriter& JsonWriter::value(double number) {
  beforeValue();
  // JSON has no text for infinities or NaN.
  if (!std::isfinite(number)) {
    out_ += "null";
    return *this;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", number);
  // The shortest text that reads back as the same number.
  for (int precision = 1; precision <= 17; ++precision) {
    // 0.1 already reads back at one digit and is written "0.1"; 17 significant digits are enough
    // for any double, so the loop ends with an exact text.
    std::snprintf(text, sizeof text, "%.*g", precision, number);
    if (std::strtod(text, nullptr) == number) break;
  }
  out_ += text;
  return *this;
}

// String literals do not land here because the class has a const char* overload; without it, a
// pointer would convert to bool before string_view.
JsonWriter& JsonWriter::value(bool flag) {
  beforeValue();
  out_ += flag ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::null() {
  beforeValue();
  out_ += "null";
  return *this;
}

void JsonWriter::writeString(std::string_view text) {
  out_.push_back('"');
  while (!text.empty()) {
    auto c = static_cast<unsigned char>(text.front());
    std::size_t length = validSequenceLength(text);
    if (length == 0) {
      // One U+FFFD for each stray byte, then a fresh start at the next: E2 82 41 becomes two
      // replacements and "A".
      out_ += "\xEF\xBF\xBD";
      text.remove_prefix(1);
      continue;
    }
    if (c == '"' || c == '\\') {
      out_.push_back('\\');
      out_.push_back(static_cast<char>(c));
    } else if (c == '\n') {
      out_ += "\\n";
    } else if (c == '\t') {
      out_ += "\\t";
    } else if (c == '\r') {
      out_ += "\\r";
    } else if (c < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out_ += escaped;
    } else {
      out_.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  out_.push_back('"');
}

}  // namespace fotolode::cli
