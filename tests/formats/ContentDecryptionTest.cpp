/*
 * Checks the decryption of backup content against bytes that EncryptedBackupWriter encrypted, from
 * the padding rule up to decrypting in pieces. The padding cases call paddingLength on a single
 * last block. The others go from plain bytes through the writer and back, once with decryptContent
 * and once with a ContentDecryptor that takes updates and must then be finished, since the last
 * bytes and the verdict on the padding come from finish.
 */
#include <gtest/gtest.h>

#include <string>

#include "EncryptedBackupWriter.h"
#include "formats/ContentDecryption.h"

namespace fotolode {
namespace {

using fixtures::EncryptedBackupWriter;

struct Padding {
  const char* name;
  Bytes lastBlock;
  std::optional<std::size_t> length;
};

// Fills sixteen bytes in three parts: content bytes of 0x41 as many as keep says, then the tail,
// then fill up to the end. A keep of 12, a fill of 4 and a tail of 5 end in 05 04 04 04: the last
// byte claims four bytes of padding, but the first of those four is 5.
Bytes block(std::size_t keep, std::byte fill, std::initializer_list<unsigned char> tail) {
  Bytes out(keep, std::byte{0x41});
  for (unsigned char b : tail) out.push_back(std::byte{b});
  out.resize(16, fill);
  return out;
}

class APadding : public ::testing::TestWithParam<Padding> {};

TEST_P(APadding, IsSoundOnlyWhenItsBytesAllGiveItsLength) {
  EXPECT_EQ(paddingLength(GetParam().lastBlock), GetParam().length);
}

INSTANTIATE_TEST_SUITE_P(Cases, APadding,
                         ::testing::Values(Padding{"One", block(15, std::byte{1}, {}), 1},
                                           Padding{"Five", block(11, std::byte{5}, {}), 5},
                                           Padding{"WholeBlock", Bytes(16, std::byte{16}), 16},
                                           Padding{"Zero", block(15, std::byte{0}, {}), std::nullopt},
                                           Padding{"Seventeen", block(15, std::byte{17}, {}), std::nullopt},
                                           Padding{"OneByteDiffers", block(12, std::byte{4}, {0x05}), std::nullopt},
                                           Padding{"ShortBlock", Bytes(8, std::byte{8}), std::nullopt}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(AContentDecryption, GivesThePlainBytesBackForEverySizeAroundABlock) {
  const Bytes key = EncryptedBackupWriter::fileKeyFor("photo");
  SecureBytes secure(key);
  // From 0 to 48 the sizes meet every remainder of 16, and four times a multiple of 16, where the
  // padding is a block of its own.
  for (std::size_t size = 0; size <= 48; ++size) {
    Bytes plain(size, std::byte{0x5A});
    auto decrypted = decryptContent(secure, EncryptedBackupWriter::encrypt(key, plain), size);
    ASSERT_TRUE(decrypted) << size << ": " << decrypted.error().reason;
    EXPECT_EQ(*decrypted, plain) << size;
  }
}

TEST(AContentDecryptor, FedInPiecesGivesWhatOneDecryptionGives) {
  const Bytes key = EncryptedBackupWriter::fileKeyFor("catalogue");
  Bytes plain(1000);
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = std::byte(static_cast<unsigned char>(i * 7));
  const Bytes encrypted = EncryptedBackupWriter::encrypt(key, plain);
  // The 1000 bytes are padded to 1008, so the last size feeds everything in one update, while 512
  // leaves 496 bytes for the second.
  for (std::size_t piece : {16u, 32u, 48u, 512u, 1008u}) {
    auto decryptor = ContentDecryptor::create(SecureBytes(key));
    ASSERT_TRUE(decryptor);
    Bytes out;
    for (std::size_t done = 0; done < encrypted.size(); done += piece) {
      auto part = decryptor->update(ByteView(encrypted).subspan(done, std::min(piece, encrypted.size() - done)));
      ASSERT_TRUE(part);
      out.insert(out.end(), part->begin(), part->end());
    }
    auto last = decryptor->finish();
    ASSERT_TRUE(last);
    out.insert(out.end(), last->begin(), last->end());
    EXPECT_EQ(out, plain) << piece;
  }
}

TEST(AContentDecryptor, RefusesTheWrongKeyAtTheEnd) {
  const Bytes encrypted =
      EncryptedBackupWriter::encrypt(EncryptedBackupWriter::fileKeyFor("a"), toBytes("SQLite format 3"));
  auto decryptor = ContentDecryptor::create(SecureBytes(EncryptedBackupWriter::fileKeyFor("b")));
  // Decrypting under another key still gives bytes, so update succeeds and the failure shows in
  // finish.
  ASSERT_TRUE(decryptor->update(encrypted));
  auto last = decryptor->finish();
  // A wrong key gives a sound padding by chance once in about 256 keys; not for these two.
  ASSERT_FALSE(last);
  EXPECT_NE(last.error().reason.find("padding"), std::string::npos);
}

}  // namespace
}  // namespace fotolode
