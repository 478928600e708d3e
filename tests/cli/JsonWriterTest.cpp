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
  EXPECT_EQ(json.text(), "\"q\\\"\\\\\\n\\u0001 Été \xEF\xBF\xBD\xEF\xBF\xBD\"");
}

}  // namespace
}  // namespace fotolode::cli
