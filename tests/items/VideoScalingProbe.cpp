// Decodes small movies to tiles of many widths, for a run under valgrind: FFmpeg is not built
// with the sanitizers, so only valgrind sees a store of its land outside the rows it was given.
// Exits 1 when a tile's colours are wrong.
#include <cstdio>
#include <cstdlib>

#include "SampleVideos.h"
#include "items/VideoFrameDecoder.h"

namespace {

using fotolode::VideoFrame;
using fotolode::VideoFrameDecoder;
using fotolode::fixtures::SampleVideo;
using fotolode::fixtures::SampleVideoCodec;

bool near(const std::byte* pixel, const std::array<std::uint8_t, 3>& expected) {
  for (std::size_t c = 0; c < 3; ++c) {
    if (std::abs(std::to_integer<int>(pixel[c]) - expected[c]) > 32) return false;
  }
  return true;
}

struct Case {
  SampleVideoCodec codec;
  unsigned width;
  unsigned height;
};

}  // namespace

int main() {
  int wrong = 0;
  // Movies a few pixels wide, kept at their size, and a common one scaled to tiles from 1 to 40
  // pixels wide: most rows end off a vector register's width.
  const Case cases[] = {{SampleVideoCodec::Mjpeg, 1, 16},  {SampleVideoCodec::Mjpeg, 2, 16},
                        {SampleVideoCodec::Mjpeg, 3, 8},   {SampleVideoCodec::Mjpeg, 5, 4},
                        {SampleVideoCodec::Mjpeg, 64, 48}, {SampleVideoCodec::H264, 64, 48}};
  for (const Case& shape : cases) {
    SampleVideo video;
    video.codec = shape.codec;
    video.width = shape.width;
    video.height = shape.height;
    auto movie = fotolode::fixtures::sampleVideo(video);
    if (!movie) {
      std::fprintf(stderr, "no sample movie of %ux%u\n", shape.width, shape.height);
      return 1;
    }
    for (int edge = shape.width < 8 ? 40 : 1; edge <= 40; ++edge) {
      auto frame = VideoFrameDecoder::firstFrame(*movie, edge);
      if (!frame) {
        std::fprintf(stderr, "edge %d: %s\n", edge, fotolode::describe(frame.error()));
        ++wrong;
        continue;
      }
      const VideoFrame& tile = *frame;
      if (tile.rgb.size() != std::size_t{tile.width} * tile.height * 3) {
        std::fprintf(stderr, "edge %d: %zu bytes for %ux%u\n", edge, tile.rgb.size(), tile.width, tile.height);
        ++wrong;
        continue;
      }
      // Narrower tiles blend the halves through the codec's halved colour resolution and the scaling.
      if (tile.width < 8) continue;
      const std::size_t lastRow = std::size_t{tile.height - 1} * tile.width * 3;
      if (!near(&tile.rgb[lastRow], video.left) || !near(&tile.rgb[lastRow + (tile.width - 1) * 3], video.right)) {
        std::fprintf(stderr, "edge %d: the last row's ends are the wrong colours\n", edge);
        ++wrong;
      }
    }
  }
  return wrong == 0 ? 0 : 1;
}
