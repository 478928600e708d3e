#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "formats/MediaContent.h"
#include "platform/Bytes.h"
#include "platform/Result.h"

namespace fotolode {

// A picture of a video, upright, three bytes (red, green, blue) a pixel, row after row.
struct VideoFrame {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Bytes rgb;
};

enum class VideoFrameFailure {
  NoContent,         // no bytes to read
  NotAVideo,         // no QuickTime or MP4 movie with a video track
  UnsupportedCodec,  // a codec the decoder does not open for outside input
  TooLarge,          // a picture larger than any camera's
  Undecodable,       // no picture came out within the packets read
};

const char* describe(VideoFrameFailure failure);

// The first picture of a video, at or after its start, scaled to fit a square of `edge` pixels
// (never enlarged) and turned as the movie's display matrix says (a phone stores a portrait video
// on its side), through FFmpeg's libraries.
//
// A video is outside input. The bytes are only ever read through the content given (never by a
// path, so nothing outside the backup is opened and an encrypted backup's stream works), only the
// QuickTime/MP4 demuxer and the phone's codecs are used, a picture larger than 16,384 pixels a
// side or 120 megapixels is refused before it is decoded, the packets read are bounded, and one
// thread decodes (callers bring their own parallelism). Safe on any thread.
class VideoFrameDecoder {
 public:
  static constexpr std::uint32_t kLargestSide = 16384;
  static constexpr std::uint64_t kLargestPixels = 120'000'000;
  // Packets read before giving up on a first picture: a second of a 240-frame slow-motion video
  // and its sound, with room to spare.
  static constexpr int kLargestPackets = 1024;

  // Told the coded size once the movie's header is read and checked, before any decoding; what it
  // answers is held until the decode ends (a share of a memory budget, say).
  using Admission = std::function<std::shared_ptr<void>(std::uint32_t width, std::uint32_t height)>;

  // `streamSize` is the plain size of content that comes as a stream.
  static Result<VideoFrame, VideoFrameFailure> firstFrame(MediaContent content, std::optional<std::uint64_t> streamSize,
                                                          int edge, const Admission& admit = {});
  static Result<VideoFrame, VideoFrameFailure> firstFrame(ByteView bytes, int edge);
};

}  // namespace fotolode
