/*
 * Checks that the decoder turns encoded photos into upright images that fit a square edge, and
 * gives a null image for bytes it cannot or will not decode. Most cases are table rows: a function
 * makes the bytes, then a shared test body decodes them and compares size and colours. Cases
 * needing HEIC skip, or fall back to a short broken stub, where no HEVC encoder exists. The budget
 * tests pass their own DecodeBudgets and open device, so that they can read afterwards how much
 * memory the decode reserved.
 */
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <QBuffer>

#include "TestImages.h"
#include "ui/thumbnails/ThumbnailDecoder.h"

namespace fotolode::ui {
namespace {

using testing::colourAt;
using testing::encoded;
using testing::jpegWithOrientation;
using testing::progressiveJpeg;
using testing::twoColourImage;
using testing::withFrameSize;

// Allows for JPEG loss and scaling. The test colours differ by at least 170 in two channels, so a
// limit of 40 cannot confuse them.
bool near(QColor actual, QColor expected) {
  return std::abs(actual.red() - expected.red()) < 40 && std::abs(actual.green() - expected.green()) < 40 &&
         std::abs(actual.blue() - expected.blue()) < 40;
}

// A position as fractions of the image's width and height, with the colour expected there, so a
// probe does not depend on the decoded size.
struct Probe {
  double x;
  double y;
  QColor colour;
};

// One row of the format table. `bytes` is a function so that encoding happens inside the test,
// where an empty result can skip it. With no probes the row checks the size alone.
struct DecodeCase {
  std::string name;
  std::function<std::optional<QByteArray>()> bytes;
  int edge;
  QSize expected;
  std::vector<Probe> probes;
};

// GoogleTest finds this by its name and argument types and prints the case's name instead of a
// dump of its bytes.
void PrintTo(const DecodeCase& c, std::ostream* out) {
  *out << c.name;
}

class AThumbnailDecoder : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(AThumbnailDecoder, FitsThePhotoUprightIntoTheEdge) {
  const DecodeCase& c = GetParam();
  std::optional<QByteArray> bytes = c.bytes();
  // heic() alone among the table's sources can come back empty; the others return a plain
  // QByteArray.
  if (!bytes) GTEST_SKIP() << "no HEVC encoder installed";
  const QImage image = ThumbnailDecoder::decode(*bytes, c.edge);
  // Stops here on a null image, since probing one would read pixels that do not exist.
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), c.expected);
  for (const Probe& probe : c.probes) {
    EXPECT_TRUE(near(colourAt(image, probe.x, probe.y), probe.colour))
        << "at " << probe.x << "," << probe.y << " found " << colourAt(image, probe.x, probe.y).name().toStdString();
  }
}

const QColor kRed(220, 30, 30);
const QColor kBlue(30, 30, 220);
const QColor kGreen(30, 200, 30);

// An edge of 0 leaves out the embedded thumbnail, so a decoder has to use the photo itself.
std::optional<QByteArray> heic(int width, int height) {
  return testing::heicWithThumbnail(twoColourImage(width, height, kRed, kBlue), {}, 0);
}

// Expected sizes keep the aspect ratio after turning: 400 x 200 with orientation 6 stands as 200 x
// 400, which fits 100 as 50 x 100. Probes at 0.1 and 0.9 stay clear of the middle, where scaling
// blends the two colours. The last argument makes each name part of a test name, so names must be
// unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Formats, AThumbnailDecoder,
    ::testing::Values(
        DecodeCase{"JpegWiderThanTall",
                   [] { return encoded(twoColourImage(400, 300, kRed, kBlue), "JPG"); },
                   128,
                   {128, 96},
                   {{0.1, 0.5, kRed}, {0.9, 0.5, kBlue}}},
        DecodeCase{"JpegTallerThanWide",
                   [] { return encoded(twoColourImage(300, 400, kRed, kBlue), "JPG"); },
                   100,
                   {75, 100},
                   {}},
        // A photo smaller than the cell keeps its size; the cell centres it.
        DecodeCase{"SmallJpegIsNotEnlarged",
                   [] { return encoded(twoColourImage(40, 30, kRed, kBlue), "JPG"); },
                   128,
                   {40, 30},
                   {}},
        DecodeCase{"Png",
                   [] { return encoded(twoColourImage(300, 200, kRed, kBlue), "PNG"); },
                   150,
                   {150, 100},
                   {{0.1, 0.5, kRed}, {0.9, 0.5, kBlue}}},
        DecodeCase{
            "HeicWithoutThumbnail", [] { return heic(320, 240); }, 64, {64, 48}, {{0.1, 0.5, kRed}, {0.9, 0.5, kBlue}}},
        // Orientation 6: the stored picture turns a quarter clockwise, its left half comes on top.
        DecodeCase{"ExifQuarterTurn",
                   [] { return jpegWithOrientation(twoColourImage(64, 32, kRed, kBlue), 6); },
                   64,
                   {32, 64},
                   {{0.5, 0.1, kRed}, {0.5, 0.9, kBlue}}},
        DecodeCase{"ExifQuarterTurnWhileScaled",
                   [] { return jpegWithOrientation(twoColourImage(400, 200, kRed, kBlue), 6); },
                   100,
                   {50, 100},
                   {{0.5, 0.1, kRed}, {0.5, 0.9, kBlue}}},
        // Scaled by libjpeg-turbo itself, then turned each way the orientation says.
        DecodeCase{"ExifHalfTurnWhileScaled",
                   [] { return jpegWithOrientation(twoColourImage(400, 200, kRed, kBlue), 3); },
                   100,
                   {100, 50},
                   {{0.1, 0.5, kBlue}, {0.9, 0.5, kRed}}},
        DecodeCase{"ExifQuarterTurnBackWhileScaled",
                   [] { return jpegWithOrientation(twoColourImage(400, 200, kRed, kBlue), 8); },
                   100,
                   {50, 100},
                   {{0.5, 0.1, kBlue}, {0.5, 0.9, kRed}}},
        DecodeCase{"ExifMirroredWhileScaled",
                   [] { return jpegWithOrientation(twoColourImage(400, 200, kRed, kBlue), 2); },
                   100,
                   {100, 50},
                   {{0.1, 0.5, kBlue}, {0.9, 0.5, kRed}}},
        DecodeCase{"GreyJpegWhileScaled",
                   [] {
                     // Grayscale8 makes Qt write a JPEG with one colour component instead of
                     // three.
                     return encoded(
                         twoColourImage(400, 200, Qt::black, Qt::white).convertToFormat(QImage::Format_Grayscale8),
                         "JPG");
                   },
                   100,
                   {100, 50},
                   {{0.1, 0.5, Qt::black}, {0.9, 0.5, Qt::white}}},
        DecodeCase{"ExifHalfTurn",
                   [] { return jpegWithOrientation(twoColourImage(64, 32, kRed, kBlue), 3); },
                   64,
                   {64, 32},
                   {{0.1, 0.5, kBlue}, {0.9, 0.5, kRed}}},
        DecodeCase{"ExifUpright",
                   [] { return jpegWithOrientation(twoColourImage(64, 32, kRed, kBlue), 1); },
                   64,
                   {64, 32},
                   {{0.1, 0.5, kRed}, {0.9, 0.5, kBlue}}}),
    [](const ::testing::TestParamInfo<DecodeCase>& row) { return row.param.name; });

// The HEIC's own thumbnail is green and the photo red, so the colour tells which was decoded.
class AHeicWithAnEmbeddedThumbnail : public ::testing::Test {
 protected:
  // The 640 x 480 thumbnail source is scaled into a square of 160, so 160 x 120 is embedded. A
  // skip in SetUp also keeps the test body from running, which is why the tests may dereference
  // `bytes_` unchecked.
  void SetUp() override {
    bytes_ = testing::heicWithThumbnail(QImage(twoColourImage(640, 480, kRed, kRed)),
                                        twoColourImage(640, 480, kGreen, kGreen), 160);
    if (!bytes_) GTEST_SKIP() << "no HEVC encoder installed";
  }
  std::optional<QByteArray> bytes_;
};

// An edge of 128 is below the embedded 160, so the thumbnail is scaled down to 128 x 96.
TEST_F(AHeicWithAnEmbeddedThumbnail, UsesTheThumbnailWhenItFillsTheCell) {
  const QImage image = ThumbnailDecoder::decode(*bytes_, 128);
  EXPECT_EQ(image.size(), QSize(128, 96));
  EXPECT_TRUE(near(colourAt(image, 0.5, 0.5), kGreen));
}

// An edge of 320 is twice the embedded 160; the red colour shows that the photo was decoded rather
// than the thumbnail enlarged.
TEST_F(AHeicWithAnEmbeddedThumbnail, DecodesThePhotoWhenTheThumbnailIsTooSmall) {
  const QImage image = ThumbnailDecoder::decode(*bytes_, 320);
  EXPECT_EQ(image.size(), QSize(320, 240));
  EXPECT_TRUE(near(colourAt(image, 0.5, 0.5), kRed));
}

// Unlike DecodeCase, `bytes` cannot report a missing encoder, so HEIC rows must supply a
// stand-alone fallback that is broken as well.
struct BrokenCase {
  std::string name;
  std::function<QByteArray()> bytes;
};

void PrintTo(const BrokenCase& c, std::ostream* out) {
  *out << c.name;
}

class ABrokenPhoto : public ::testing::TestWithParam<BrokenCase> {};

// Bad input is reported as a null image, with no exception and no partial picture.
TEST_P(ABrokenPhoto, GivesNoImage) {
  EXPECT_TRUE(ThumbnailDecoder::decode(GetParam().bytes(), 128).isNull());
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, ABrokenPhoto,
    ::testing::Values(BrokenCase{"None", [] { return QByteArray(); }},
                      BrokenCase{"NotAPicture", [] { return QByteArray("these are not the bytes of a photo"); }},
                      BrokenCase{"JpegCutBeforeItsFrame",
                                 [] { return encoded(twoColourImage(64, 64, kRed, kBlue), "JPG").left(20); }},
                      BrokenCase{"PngSignatureOnly",
                                 [] { return encoded(twoColourImage(64, 64, kRed, kBlue), "PNG").left(8); }},
                      BrokenCase{"HeifBoxesThenNothing",
                                 [] {
                                   // The first box claims 0x18 = 24 bytes and is complete; seven
                                   // stray bytes follow, 31 in all. The length is passed because
                                   // the zero bytes would end a C string. The literal is split
                                   // after \x18 because a hex escape would otherwise swallow the f
                                   // of ftyp.
                                   return QByteArray(
                                       "\0\0\0\x18"
                                       "ftypheic\0\0\0\0mif1heic"
                                       "garbage",
                                       31);
                                 }},
                      // The header of a small HEIC altered to claim 10,000 x 10,000 pixels: refused before
                      // anything that large is allocated.
                      BrokenCase{"HeicClaimingAHundredMegapixels",
                                 [] {
                                   // Without an encoder the case falls back to 12 bytes that
                                   // promise a box of 24, which is no picture either.
                                   QByteArray bytes =
                                       heic(64, 64).value_or(QByteArray("\0\0\0\x18"
                                                                        "ftypheic",
                                                                        12));
                                   // The ispe box holds the picture's size. After its type come
                                   // four bytes of version and flags, then width and height of
                                   // four bytes each, at offsets 8 and 12 from the type.
                                   const qsizetype ispe = bytes.indexOf("ispe");
                                   // The fallback has no such box; it goes to the decoder as it
                                   // stands.
                                   if (ispe < 0) return bytes;
                                   const char size[] = {0, 0, 0x27, 0x10};  // 10,000, big-endian
                                   bytes.replace(ispe + 8, 4, size, 4);
                                   bytes.replace(ispe + 12, 4, size, 4);
                                   return bytes;
                                 }},
                      BrokenCase{"HeicCutInHalf",
                                 [] {
                                   // Half of a real file keeps its beginning but loses the rest;
                                   // with no encoder the stub cut inside its first box takes its
                                   // place.
                                   auto bytes = heic(64, 64);
                                   return bytes ? bytes->left(bytes->size() / 2)
                                                : QByteArray(
                                                      "\0\0\0\x18"
                                                      "ftypheic",
                                                      12);
                                 }}),
    [](const ::testing::TestParamInfo<BrokenCase>& row) { return row.param.name; });

// A picture whose header claims more pixels than any camera makes is refused from the header,
// before its decoder is given any memory: a progressive JPEG's decoder would otherwise hold every
// coefficient of the whole picture, however small the thumbnail.
class APictureOverThePixelCeiling : public ::testing::TestWithParam<BrokenCase> {};

// Runs both overloads: the one on an open device with budgets, then the one on bytes alone.
TEST_P(APictureOverThePixelCeiling, IsRefusedBeforeItIsDecoded) {
  QByteArray bytes = GetParam().bytes();
  DecodeBudgets budgets;
  QBuffer buffer(&bytes);
  ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
  EXPECT_TRUE(ThumbnailDecoder::decode(buffer, 128, budgets).isNull());
  // The peak stays 0 only if the refusal comes before any memory is reserved; a null image alone
  // would not show that.
  EXPECT_EQ(budgets.decodeBytes.peakBytes(), 0);
  EXPECT_TRUE(ThumbnailDecoder::decode(bytes, 128).isNull());
}

// The scans remain those of a 64 x 48 picture, so the files are small and just their headers claim
// 400 and 72 million pixels.
INSTANTIATE_TEST_SUITE_P(
    Headers, APictureOverThePixelCeiling,
    ::testing::Values(
        BrokenCase{"ProgressiveJpegOf20000By20000",
                   [] { return withFrameSize(progressiveJpeg(twoColourImage(64, 48, kRed, kBlue)), 20000, 20000); }},
        BrokenCase{"BaselineJpegOf9000By8000",
                   [] { return withFrameSize(encoded(twoColourImage(64, 48, kRed, kBlue), "JPG"), 9000, 8000); }}),
    [](const ::testing::TestParamInfo<BrokenCase>& row) { return row.param.name; });

// What a decode takes from the budget before it runs: a progressive JPEG its whole coefficients,
// two bytes for each pixel of each of its three components, whatever the scale.
TEST(AThumbnailDecode, TakesItsShareOfTheBudgetAndGivesItBack) {
  QByteArray bytes = progressiveJpeg(twoColourImage(1000, 800, kRed, kBlue));
  DecodeBudgets budgets;
  QBuffer buffer(&bytes);
  ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
  QImage image = ThumbnailDecoder::decode(buffer, 100, budgets);
  EXPECT_EQ(image.size(), QSize(100, 80));
  // 1000 * 800 * 3 * 2 = 4,800,000 bytes, although the thumbnail is just 100 x 80. It is a lower
  // bound, which leaves room for the decoder to reserve memory for its output too.
  EXPECT_GE(budgets.decodeBytes.peakBytes(), qint64{1000} * 800 * 3 * 2);
  // `image` is still alive here, so the reservation covers the decode and not the picture
  // returned.
  EXPECT_EQ(budgets.decodeBytes.heldBytes(), 0);
}

}  // namespace
}  // namespace fotolode::ui
