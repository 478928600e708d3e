#pragma once

namespace fotolode {

// Sets Exiv2 up once for the whole process, before any thread reads a photo with it: quiet about
// damaged input, able to read HEIC, and its XMP parser set up ahead (it does so lazily otherwise,
// which is not safe once several threads read at once). Every reader of EXIF calls it first.
void prepareExiv2();

}  // namespace fotolode
