#include "formats/Exiv2Preparation.h"

#include <mutex>

#include <exiv2/exiv2.hpp>

namespace fotolode {

void prepareExiv2() {
  static std::once_flag once;
  std::call_once(once, [] {
    // A damaged photo is normal input here, not something to print about.
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    Exiv2::enableBMFF(true);
    Exiv2::XmpParser::initialize();
  });
}

}  // namespace fotolode
