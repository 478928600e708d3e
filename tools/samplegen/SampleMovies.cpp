/*
 * Turns a seed into a movie of fixed size and 30 frames, or into padded placeholder bytes where
 * encoding yields nothing.
 */
#include "SampleMovies.h"

#include "SampleVideos.h"

namespace fotolode::samples {

Bytes sampleMovie(std::uint32_t seed, bool portrait, std::size_t placeholderBytes) {
  fixtures::SampleVideo video;
  video.width = 160;
  video.height = 90;
  video.frames = 30;
  // Stays within 40 to 239, short of black and white: seed 5 with step 37 gives 185 + 40 = 225.
  const auto shade = [seed](std::uint32_t step) { return static_cast<std::uint8_t>((seed * step) % 200 + 40); };
  video.left = {shade(37), shade(11), shade(71)};
  video.right = {shade(13), shade(53), shade(29)};
  video.later = {shade(7), shade(17), shade(23)};
  video.turnClockwise = portrait ? 90 : 0;
  if (auto movie = fixtures::sampleVideo(video)) return std::move(*movie);
  Bytes placeholder = toBytes("moov");
  placeholder.resize(placeholderBytes, std::byte{0x20});
  return placeholder;
}

}  // namespace fotolode::samples
