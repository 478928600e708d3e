/*
 * Round-trips the UTF-8 text through ICU's UTF-16 string, with the root locale so the user's
 * language never changes the result.
 */
#include "platform/TextCase.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace fotolode {

std::string upperCased(std::string_view utf8) {
  icu::UnicodeString text =
      icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  text.toUpper(icu::Locale::getRoot());
  std::string result;
  text.toUTF8String(result);
  return result;
}

}  // namespace fotolode
