#pragma once

#include <string>
#include <string_view>

namespace fotolode {

// Upper case by the locale-independent Unicode mapping ("Été" -> "ÉTÉ"), for UTF-8 text.
std::string upperCased(std::string_view utf8);

}  // namespace fotolode
