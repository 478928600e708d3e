/*
 * Pins down the exact text JsonWriter builds: commas between nested values, escapes, replacement
 * of invalid UTF-8 and base64 padding. Three tests compare text() on a fresh writer with a
 * literal; the last calls base64() without a writer.
 */
#include <gtest/gtest.h>

#include "JsonWriter.h"

namespace fotolode::cli {
namespace {

TEST(AJsonWriter, WritesNestedValuesWithCommasWhereTheyBelong) {
  JsonWriter json;
  json.beginObject()
      .key("a")
      .value("x")
      .key("b")
      .beginArray()
      .value(std::int64_t{1})
      .value(true)
      .null()
      .endArray()
      .key("c")
      .beginObject()
      .endObject()
      .endObject();
  EXPECT_EQ(json.text(), R"({"a":"x","b":[1,true,null],"c":{}})");
}

TEST(AJsonWriter, EscapesTextAndReplacesBytesThatAreNotUtf8) {
  JsonWriter json;
  constexpr char kText[] = "q\"\\\n\x01 Été \xFF\xC3";
  json.value(std::string_view(kText, sizeof kText - 1));
  // FF cannot occur in UTF-8 and C3 lacks its second byte, so each turns into a U+FFFD of its own.
  EXPECT_EQ(json.text(), "\"q\\\"\\\\\\n\\u0001 Été \xEF\xBF\xBD\xEF\xBF\xBD\"");
}

TEST(AJsonWriter, GivesANameThatIsNotUtf8ItsExactBytesInBase64BesideItsText) {
  JsonWriter json;
  json.beginObject()
      .nameField("file", std::string_view("a\xFF.jpg"))
      .nameField("plain", "Été.jpg")
      .nameField("empty", "")
      .endObject();
  EXPECT_EQ(json.text(),
            "{\"file\":\"a\xEF\xBF\xBD.jpg\",\"fileBase64\":\"Yf8uanBn\",\"plain\":\"Été.jpg\",\"empty\":\"\"}");
}

TEST(AJsonWriter, EncodesBase64WithPaddingForEachLengthOfTheLastGroup) {
  EXPECT_EQ(JsonWriter::base64(""), "");
  EXPECT_EQ(JsonWriter::base64("f"), "Zg==");
  EXPECT_EQ(JsonWriter::base64("fo"), "Zm8=");
  EXPECT_EQ(JsonWriter::base64("foo"), "Zm9v");
  // The length 4 keeps the zero byte in the input; FF FE 00 gives //4A and the lone 80 gives gA==.
  EXPECT_EQ(JsonWriter::base64(std::string_view("\xFF\xFE\x00\x80", 4)), "//4AgA==");
}

}  // namespace
}  // namespace fotolode::cli
