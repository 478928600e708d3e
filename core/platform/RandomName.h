#pragma once

#include <string>

namespace fotolode {

// 32 hexadecimal digits of 128 random bits: a name nobody can guess ahead and make first.
std::string randomName();

}  // namespace fotolode
