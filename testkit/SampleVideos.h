#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/Bytes.h"

namespace fotolode::fixtures {

enum class SampleVideoCodec { H264, Mpeg4, Mjpeg };

// A small real movie encoded by libavcodec: the first picture `left` on its left half and `right`
// on its right half, every later picture `later` all over, so that a reader can tell which
// picture it decoded and which way up.
struct SampleVideo {
  unsigned width = 64;
  unsigned height = 48;
  int frames = 6;
  int framesPerSecond = 30;
  std::array<std::uint8_t, 3> left{220, 30, 30};
  std::array<std::uint8_t, 3> right{30, 30, 220};
  std::array<std::uint8_t, 3> later{30, 200, 30};
  // How far the display matrix turns the stored pictures clockwise to show them (90 for a phone
  // held upright), in degrees.
  int turnClockwise = 0;
  SampleVideoCodec codec = SampleVideoCodec::H264;
  // "mov" (QuickTime, as a phone writes) or "mp4".
  std::string_view container = "mov";
};

// The movie's bytes; none where libavcodec has no encoder for the codec (H.264 falls back to
// libavcodec's own MPEG-4 Visual encoder, which it always has).
std::optional<Bytes> sampleVideo(const SampleVideo& video);
// A movie with a sound track only.
std::optional<Bytes> sampleSoundOnlyMovie();
// The movie with its first picture description claiming `width` by `height` pixels.
Bytes withStatedVideoSize(Bytes movie, std::uint16_t width, std::uint16_t height);
// The movie with its first picture description naming the codec `fourCc` (four letters).
Bytes withVideoCodecTag(Bytes movie, std::string_view fourCc);

}  // namespace fotolode::fixtures
