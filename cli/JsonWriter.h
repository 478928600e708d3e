#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fotolode::cli {

// Writes one JSON document, compactly. Text that is not valid UTF-8 (a folder name from a foreign
// file system, say) has its stray bytes replaced by U+FFFD so the document stays valid; a name
// written with nameField() keeps its exact bytes beside it, so that a script can find the file.
class JsonWriter {
 public:
  JsonWriter& beginObject();
  JsonWriter& endObject();
  JsonWriter& beginArray();
  JsonWriter& endArray();
  JsonWriter& key(std::string_view name);
  JsonWriter& value(std::string_view text);
  JsonWriter& value(const char* text) { return value(std::string_view(text)); }
  JsonWriter& value(const std::string& text) { return value(std::string_view(text)); }
  JsonWriter& value(const std::optional<std::string>& text);
  JsonWriter& value(std::int64_t number);
  JsonWriter& value(std::uint64_t number);
  // The shortest text that reads back as the number; null for what JSON cannot write.
  JsonWriter& value(double number);
  JsonWriter& value(bool flag);
  JsonWriter& null();
  // A file name or path: "key" with its text and, only where the bytes are not valid UTF-8,
  // "<key>Base64" with the bytes themselves in base64 (RFC 4648, with padding).
  JsonWriter& nameField(std::string_view key, std::string_view bytes);

  static bool isValidUtf8(std::string_view text);
  static std::string base64(std::string_view bytes);

  const std::string& text() const { return out_; }

 private:
  void beforeValue();
  void writeString(std::string_view text);

  std::string out_;
  std::vector<bool> first_;
  bool afterKey_ = false;
};

}  // namespace fotolode::cli
