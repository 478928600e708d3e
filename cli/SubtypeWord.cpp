/*
 * Maps a media subtype to a string literal, so callers never free the result.
 */
#include "SubtypeWord.h"

namespace fotolode::cli {

const char* subtypeWord(MediaSubtype subtype) {
  switch (subtype) {
    case MediaSubtype::Still:
      return "still";
    case MediaSubtype::Panorama:
      return "panorama";
    case MediaSubtype::LivePhoto:
      return "live";
    case MediaSubtype::Screenshot:
      return "screenshot";
    case MediaSubtype::Video:
      return "video";
    case MediaSubtype::SlowMotion:
      return "slow-motion";
    case MediaSubtype::TimeLapse:
      return "time-lapse";
    case MediaSubtype::ScreenRecording:
      return "screen-recording";
  }
  // Reached only by a value that matches no case above; it is reported as a plain still.
  return "still";
}

}  // namespace fotolode::cli
