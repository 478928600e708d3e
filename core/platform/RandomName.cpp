/*
 * Prints four random_device draws as eight zero-padded digits each, filling 33 bytes with the
 * terminator.
 */
#include "platform/RandomName.h"

#include <cstdio>
#include <random>

namespace fotolode {

std::string randomName() {
  std::random_device random;
  char text[33];
  std::snprintf(text, sizeof text, "%08x%08x%08x%08x", random(), random(), random(), random());
  return text;
}

}  // namespace fotolode
