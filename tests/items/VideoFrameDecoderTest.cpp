/*
 * Checks that VideoFrameDecoder::firstFrame gives a movie's first picture upright, in the right
 * colours and within the asked size, or the right failure. The sample movies show one flat colour
 * on the left and another on the right, so colourAt and expectNear can tell a wrong turn or
 * swapped channels from two probes. Tables vary how the movie is held, its codec, its turn and its
 * damage. The last test drives MediaContentReader directly over a PiecewiseStream, the same stream
 * the decoder tests use.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>

#include "SampleVideos.h"
#include "TemporaryFolder.h"
#include "items/MediaContentReader.h"
#include "items/VideoFrameDecoder.h"
#include "platform/ReadOnlyFile.h"

namespace fotolode {
namespace {

using fixtures::SampleVideo;
using fixtures::SampleVideoCodec;
using Rgb = std::array<int, 3>;

// Takes positions as fractions of the picture, so one probe fits any tile size. Rows are packed
// without padding at three bytes a pixel: in a 32 by 24 frame, (0.2, 0.5) is column 6 of row 12,
// at byte (12 * 32 + 6) * 3 = 1170. The minimum keeps a fraction of 1.0 on the last pixel. The
// frame must not be empty, or width - 1 wraps round.
Rgb colourAt(const VideoFrame& frame, double x, double y) {
  const auto px = std::min<std::uint32_t>(static_cast<std::uint32_t>(x * frame.width), frame.width - 1);
  const auto py = std::min<std::uint32_t>(static_cast<std::uint32_t>(y * frame.height), frame.height - 1);
  const std::byte* pixel = &frame.rgb[(std::size_t{py} * frame.width + px) * 3];
  return {std::to_integer<int>(pixel[0]), std::to_integer<int>(pixel[1]), std::to_integer<int>(pixel[2])};
}

// Within the error a lossy codec and a colour conversion make of a flat colour.
void expectNear(Rgb actual, std::array<std::uint8_t, 3> expected, const char* where) {
  for (std::size_t c = 0; c < 3; ++c) {
    EXPECT_NEAR(actual[c], expected[c], 24) << where << ", channel " << c;
  }
}

// Hands out bytes a little at a time, as a decrypting stream does, and counts its passes.
class PiecewiseStream final : public ByteStream {
 public:
  explicit PiecewiseStream(Bytes bytes, std::size_t piece = 1000) : bytes_(std::move(bytes)), piece_(piece) {}
  // Gives views into bytes_, which stay valid while the stream lives because the bytes are never
  // changed. The position never passes the end, so the subtraction cannot wrap. With 2500 bytes
  // and pieces of 1000 the calls give 1000, 1000, 500 and then an empty view, which marks the end.
  Result<ByteView, StreamFailure> next() override {
    const std::size_t count = std::min(piece_, bytes_.size() - at_);
    ByteView view(bytes_.data() + at_, count);
    at_ += count;
    return view;
  }
  bool rewind() override {
    at_ = 0;
    return true;
  }

 private:
  Bytes bytes_;
  std::size_t piece_;
  std::size_t at_ = 0;
};

enum class Holding { InMemory, InAFile, AsAStream };

struct KindCase {
  const char* name;
  Holding holding;
  SampleVideoCodec codec;
  const char* container;
};

class AVideoFrameDecoder : public ::testing::TestWithParam<KindCase> {
 protected:
  // The movie as the backup would hand it over.
  MediaContent contentOf(const Bytes& movie, Holding holding) {
    switch (holding) {
      case Holding::InMemory:
        return movie;
      case Holding::InAFile: {
        const auto file = folder_.path() / "movie.MOV";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the file is opened for reading below.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(movie.data()), static_cast<std::streamsize>(movie.size()));
        auto opened = ReadOnlyFile::open(file);
        if (!opened) return std::monostate{};
        return std::move(*opened);
      }
      case Holding::AsAStream:
        // The stream gets its own copy of the movie, so the caller's bytes stay usable.
        return std::unique_ptr<ByteStream>(std::make_unique<PiecewiseStream>(movie));
    }
    return std::monostate{};
  }

  // Belongs to the fixture so that the movie file outlasts the test body, where the decoder reads
  // it.
  fixtures::TemporaryFolder folder_;
};

TEST_P(AVideoFrameDecoder, GivesTheFirstPictureInItsColoursAtTheTileSize) {
  SampleVideo video;
  video.codec = GetParam().codec;
  video.container = GetParam().container;
  auto movie = fixtures::sampleVideo(video);
  ASSERT_TRUE(movie);
  // The length is passed separately, since a stream that offers only next and rewind cannot tell
  // it.
  auto frame = VideoFrameDecoder::firstFrame(contentOf(*movie, GetParam().holding), movie->size(), 32);
  ASSERT_TRUE(frame) << describe(frame.error());
  EXPECT_EQ(frame->width, 32u);
  EXPECT_EQ(frame->height, 24u);
  ASSERT_EQ(frame->rgb.size(), 32u * 24u * 3u);
  // The probes sit well inside each half. Near the middle, scaling and the codec's coarser colour
  // resolution may blend the two colours.
  expectNear(colourAt(*frame, 0.2, 0.5), video.left, "left half");
  expectNear(colourAt(*frame, 0.8, 0.5), video.right, "right half");
}

// The three H264 rows differ only in how the movie is held, so a failure in one of them alone
// points at the reading rather than the decoding.
INSTANTIATE_TEST_SUITE_P(Holdings, AVideoFrameDecoder,
                         ::testing::Values(KindCase{"H264InMemory", Holding::InMemory, SampleVideoCodec::H264, "mov"},
                                           KindCase{"H264InAFile", Holding::InAFile, SampleVideoCodec::H264, "mov"},
                                           KindCase{"H264AsAStream", Holding::AsAStream, SampleVideoCodec::H264, "mov"},
                                           KindCase{"Mpeg4InMp4", Holding::InAFile, SampleVideoCodec::Mpeg4, "mp4"},
                                           KindCase{"MjpegAsAStream", Holding::AsAStream, SampleVideoCodec::Mjpeg,
                                                    "mov"}),
                         [](const auto& row) { return std::string(row.param.name); });

struct TurnCase {
  const char* name;
  int turnClockwise;
  // Where the stored left half shows once upright, and where the right half shows.
  std::pair<double, double> left;
  std::pair<double, double> right;
};

class ATurnedVideo : public ::testing::TestWithParam<TurnCase> {};

TEST_P(ATurnedVideo, ComesOutUpright) {
  SampleVideo video;
  video.turnClockwise = GetParam().turnClockwise;
  auto movie = fixtures::sampleVideo(video);
  ASSERT_TRUE(movie);
  auto frame = VideoFrameDecoder::firstFrame(*movie, 32);
  ASSERT_TRUE(frame) << describe(frame.error());
  // A quarter turn either way swaps the sides: 64 by 48 becomes 48 by 64, and with the longer side
  // brought to 32 the tile is 24 by 32.
  const bool sideways = GetParam().turnClockwise % 180 != 0;
  EXPECT_EQ(frame->width, sideways ? 24u : 32u);
  EXPECT_EQ(frame->height, sideways ? 32u : 24u);
  expectNear(colourAt(*frame, GetParam().left.first, GetParam().left.second), video.left, "stored left half");
  expectNear(colourAt(*frame, GetParam().right.first, GetParam().right.second), video.right, "stored right half");
}

// A clockwise quarter turn brings the stored left half to the top, and 270 degrees brings it to
// the bottom. Turning the wrong way gives the same tile size, so only the colour probes tell the
// two apart.
INSTANTIATE_TEST_SUITE_P(Turns, ATurnedVideo,
                         ::testing::Values(TurnCase{"Upright", 0, {0.2, 0.5}, {0.8, 0.5}},
                                           TurnCase{"PortraitOfAPhone", 90, {0.5, 0.2}, {0.5, 0.8}},
                                           TurnCase{"UpsideDown", 180, {0.8, 0.5}, {0.2, 0.5}},
                                           TurnCase{"TurnedBack", 270, {0.5, 0.8}, {0.5, 0.2}}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(AVideoFrameDecoderOnLargeVideo, NeverEnlargesASmallPicture) {
  SampleVideo video;
  video.width = 16;
  video.height = 12;
  auto movie = fixtures::sampleVideo(video);
  ASSERT_TRUE(movie);
  // The edge is a ceiling, not a target: 16 by 12 already fits within 256 and must stay as it is.
  auto frame = VideoFrameDecoder::firstFrame(*movie, 256);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->width, 16u);
  EXPECT_EQ(frame->height, 12u);
}

TEST(AVideoFrameDecoderOnLargeVideo, TellsTheCodedSizeBeforeDecodingAndHoldsTheAnswerUntilTheEnd) {
  auto movie = fixtures::sampleVideo({});
  ASSERT_TRUE(movie);
  // Watches the object handed to the decoder without owning it. The callback's own pointer is gone
  // once it returns, so from then on only firstFrame keeps the object alive, and expiry afterwards
  // shows that it let go.
  std::weak_ptr<void> held;
  std::uint32_t toldWidth = 0;
  auto frame = VideoFrameDecoder::firstFrame(*movie, std::nullopt, 32, [&](std::uint32_t width, std::uint32_t) {
    toldWidth = width;
    auto share = std::make_shared<int>(1);
    held = share;
    return std::shared_ptr<void>(share);
  });
  ASSERT_TRUE(frame);
  // The callback must hear the movie's own width of 64, not the 32 of the tile.
  EXPECT_EQ(toldWidth, 64u);
  EXPECT_TRUE(held.expired());
}

struct BrokenCase {
  const char* name;
  // An empty optional means the sample could not be made. That fails the row, so it cannot pass
  // for the decoder's refusal.
  std::function<std::optional<Bytes>()> make;
  VideoFrameFailure expected;
};

class ABrokenVideo : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(ABrokenVideo, GivesNoPictureAndSaysWhy) {
  auto bytes = GetParam().make();
  ASSERT_TRUE(bytes);
  auto frame = VideoFrameDecoder::firstFrame(*bytes, 64);
  ASSERT_FALSE(frame);
  EXPECT_EQ(frame.error(), GetParam().expected) << describe(frame.error());
}

std::optional<Bytes> plainMovie() {
  return fixtures::sampleVideo({});
}

// Wraps a change to the plain movie's bytes as a maker for the table. The change is captured by
// value because the maker runs long after this call has returned. A movie that could not be made
// is passed on as it is, never dereferenced.
std::function<std::optional<Bytes>()> changedMovie(std::function<Bytes(Bytes)> change) {
  return [change] {
    auto movie = plainMovie();
    if (!movie) return movie;
    return std::optional<Bytes>(change(std::move(*movie)));
  };
}

// 60000 by 60000 states 3.6 billion pixels, while 16385 by 16 states only 262,160. The second row
// therefore needs a limit on the side itself, as one on the area alone could let it through.
INSTANTIATE_TEST_SUITE_P(
    Inputs, ABrokenVideo,
    ::testing::Values(
        BrokenCase{"Empty", [] { return Bytes{}; }, VideoFrameFailure::NotAVideo},
        BrokenCase{"NotAVideo", [] { return toBytes("\xFF\xD8\xFF\xE0 a JPEG, or so it says"); },
                   VideoFrameFailure::NotAVideo},
        BrokenCase{"CutShortBeforeItsHeader",
                   [] {
                     // Relies on the sample keeping its header in the second half. A movie written
                     // header first would lose picture data instead and could fail differently.
                     auto movie = plainMovie();
                     if (movie) movie->resize(movie->size() / 2);
                     return movie;
                   },
                   VideoFrameFailure::NotAVideo},
        BrokenCase{"HugeStatedSize",
                   changedMovie([](Bytes m) { return fixtures::withStatedVideoSize(std::move(m), 60000, 60000); }),
                   VideoFrameFailure::TooLarge},
        BrokenCase{"JustOverTheSideCeiling",
                   changedMovie([](Bytes m) { return fixtures::withStatedVideoSize(std::move(m), 16385, 16); }),
                   VideoFrameFailure::TooLarge},
        BrokenCase{"UnknownCodec",
                   changedMovie([](Bytes m) { return fixtures::withVideoCodecTag(std::move(m), "zzzz"); }),
                   VideoFrameFailure::UnsupportedCodec},
        BrokenCase{"SoundOnly", [] { return fixtures::sampleSoundOnlyMovie(); }, VideoFrameFailure::NotAVideo}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(AMediaContentReader, ReadsAStreamAtAnyOffsetAndBoundsWhatItPulls) {
  Bytes bytes(10000);
  // The pattern repeats every 251 bytes, which divides neither 256 nor the 999-byte pieces, so a
  // read that is off by one piece gets a different value.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::byte>(i % 251);
  MediaContentReader reader(std::unique_ptr<ByteStream>(std::make_unique<PiecewiseStream>(bytes, 999)), 10000, 30000);
  std::byte got[10];
  // Goes forward, back, near the end and back to the start, though the stream itself only runs
  // forward or restarts. At 9995 just five bytes remain, so a count below ten is accepted.
  for (std::uint64_t at : {5000u, 10u, 9995u, 0u}) {
    auto count = reader.read(at, got, sizeof got);
    ASSERT_TRUE(count);
    ASSERT_GT(*count, 0u);
    EXPECT_EQ(got[0], bytes[at]) << at;
  }
  // Reading at the very end succeeds with zero bytes; an empty optional is kept for failure.
  EXPECT_EQ(reader.read(10000, got, sizeof got), std::optional<std::size_t>(0));
  // Back and forth over the whole stream until the bound is spent.
  bool failed = false;
  // Each return to the start needs another run over 10,000 bytes, so ten passes would pull about
  // 100,000 against a bound of 30,000. The negation tests for an empty optional, not for a count
  // of zero.
  for (int pass = 0; pass < 10 && !failed; ++pass) failed = !reader.read(9990, got, 1) || !reader.read(0, got, 1);
  EXPECT_TRUE(failed);
}

}  // namespace
}  // namespace fotolode
