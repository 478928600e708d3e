/*
 * Checks the byte format of the digest cache file: a sound file reads back equal to what was
 * written, and a file with one fault is refused outright. Both tests start from sample(), and the
 * table of faults changes bytes at fixed offsets in its serialized form, so the two have to be
 * changed together.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/DigestCacheFile.h"

namespace fotolode {
namespace {

DigestCacheFile sample() {
  DigestCacheFile file;
  // 23 bytes, which puts the entry count at 16 + 23 = 39. A key of another length shifts the
  // offsets in the fault table.
  file.key = "path=/backups/a\ndate=1\n";
  ContentSha256 digest{};
  digest.fill(0xAB);
  file.entries.push_back({"/backups/a/Media/DCIM/100APPLE/IMG_0001.JPG", 1234, digest});
  digest.fill(0x01);
  // Paths are bytes, not text: this one holds a newline and 0xFF, which cannot occur in UTF-8.
  file.entries.push_back({std::string("/backups/a/\n\xff odd name", 16), 0, digest});
  return file;
}

TEST(ADigestCacheFile, ReadsBackWhatItWrote) {
  const DigestCacheFile file = sample();
  EXPECT_EQ(DigestCacheFile::parse(file.serialized()), file);
  // A file with no key and no entries is valid too, unlike an empty run of bytes.
  EXPECT_EQ(DigestCacheFile::parse(DigestCacheFile{}.serialized()), DigestCacheFile{});
}

// One small fault each, made to the bytes of a sound file.
struct Fault {
  const char* name;
  // Numbers are stored lowest byte first, so setting byte 14 to 1 turns the key length 23 into
  // 65559, far past the end. CountShort makes the count 1, leaving the second entry as surplus
  // bytes.
  void (*damage)(Bytes& bytes);
};

class AFaultyDigestCacheFile : public ::testing::TestWithParam<Fault> {};

TEST_P(AFaultyDigestCacheFile, IsRefusedWhole) {
  Bytes bytes = sample().serialized();
  GetParam().damage(bytes);
  EXPECT_FALSE(DigestCacheFile::parse(bytes));
}

// Offsets in sample().serialized(): magic 0, version 8, key length 12, key 16 (23 bytes), count 39,
// first path length 43.
INSTANTIATE_TEST_SUITE_P(Every, AFaultyDigestCacheFile,
                         ::testing::Values(Fault{"Empty", [](Bytes& b) { b.clear(); }},
                                           Fault{"OtherMagic", [](Bytes& b) { b[0] = std::byte{'X'}; }},
                                           Fault{"LaterVersion", [](Bytes& b) { b[8] = std::byte{2}; }},
                                           Fault{"KeyLongerThanTheFile", [](Bytes& b) { b[14] = std::byte{1}; }},
                                           Fault{"KeyBeyondItsBound", [](Bytes& b) { b[15] = std::byte{0x7F}; }},
                                           Fault{"CountBeyondWhatIsLeft", [](Bytes& b) { b[42] = std::byte{0x10}; }},
                                           Fault{"CountShort", [](Bytes& b) { b[39] = std::byte{1}; }},
                                           Fault{"PathLongerThanTheFile", [](Bytes& b) { b[45] = std::byte{0x01}; }},
                                           Fault{"CutInADigest", [](Bytes& b) { b.pop_back(); }},
                                           Fault{"CutInAHeader", [](Bytes& b) { b.erase(b.begin() + 10, b.end()); }},
                                           Fault{"BytesAfterTheEnd", [](Bytes& b) { b.push_back(std::byte{0}); }}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace fotolode
