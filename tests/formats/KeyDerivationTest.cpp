/*
 * Checks KeyDerivation::pbkdf2 against two references, fixed keys written in hex and the keys
 * OpenSSL computes from the same arguments. The helpers ours and opensslKey take the same
 * parameters and both turn a failure into empty Bytes, so one equality compares them. That
 * convention means two failures would compare equal, so each comparison also needs something that
 * shows a key was really made. The last tests cover the calls that must give no key: zero rounds,
 * zero length and a stop request.
 */
#include "formats/KeyDerivation.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include <openssl/evp.h>

namespace fotolode {
namespace {

// Reads two digits per byte, so "0c60" gives the bytes 0x0c and 0x60. std::stoi throws if a pair
// does not start with a hex digit, which makes a badly typed vector fail its test.
Bytes fromHex(std::string_view hex) {
  Bytes bytes;
  // Comparing i + 1 with the size, rather than i with size() - 1, keeps the unsigned arithmetic
  // from wrapping on empty text. A last digit without a partner is left out.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<std::byte>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return bytes;
}

// The reference key. A digest other than Sha1 is taken as SHA-256, so a new digest value needs its
// own choice here before it can be compared.
Bytes opensslKey(ByteView password, ByteView salt, std::uint32_t rounds, KeyDerivationDigest digest,
                 std::size_t length) {
  // OpenSSL writes into the buffer it is given, so the key must have its full length before the
  // call.
  Bytes key(length);
  const int done =
      PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(password.data()), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                        static_cast<int>(rounds), digest == KeyDerivationDigest::Sha1 ? EVP_sha1() : EVP_sha256(),
                        static_cast<int>(length), reinterpret_cast<unsigned char*>(key.data()));
  // PKCS5_PBKDF2_HMAC returns 1 on success. The zeroed buffer must not pass for a key after a
  // failure.
  return done == 1 ? key : Bytes();
}

// Copies the bytes out, so that the result does not depend on the key object, which ends with this
// function.
Bytes ours(ByteView password, ByteView salt, std::uint32_t rounds, KeyDerivationDigest digest, std::size_t length) {
  auto key = KeyDerivation::pbkdf2(password, salt, rounds, digest, length);
  return key ? Bytes(key->view().begin(), key->view().end()) : Bytes();
}

struct KnownKey {
  const char* name;
  KeyDerivationDigest digest;
  // A view rather than a C string, because some inputs hold a zero byte: "pass\0word"sv keeps all
  // 9 characters, while a plain literal would end after "pass".
  std::string_view password;
  std::string_view salt;
  std::uint32_t rounds;
  // In hex, and it also sets the length asked for: 40 digits ask for 20 bytes, one SHA-1 output,
  // and 50 digits ask for 25, which takes a second block.
  const char* key;
};

class AKnownKey : public ::testing::TestWithParam<KnownKey> {};

// The published vectors, and OpenSSL's key for the same input besides.
TEST_P(AKnownKey, IsDerived) {
  const KnownKey& c = GetParam();
  const Bytes expected = fromHex(c.key);
  const ByteView password = asBytes(c.password);
  const ByteView salt = asBytes(c.salt);
  EXPECT_EQ(ours(password, salt, c.rounds, c.digest, expected.size()), expected);
  // Tests the vector itself: if this fails together with the line above, suspect the table before
  // the derivation.
  EXPECT_EQ(opensslKey(password, salt, c.rounds, c.digest, expected.size()), expected);
}

using namespace std::string_view_literals;

// RFC 6070 for SHA-1 (all but its round count of 16,777,216), and the same inputs for SHA-256.
INSTANTIATE_TEST_SUITE_P(
    Vectors, AKnownKey,
    ::testing::Values(KnownKey{"Sha1OneRound", KeyDerivationDigest::Sha1, "password", "salt", 1,
                               "0c60c80f961f0e71f3a9b524af6012062fe037a6"},
                      KnownKey{"Sha1TwoRounds", KeyDerivationDigest::Sha1, "password", "salt", 2,
                               "ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957"},
                      KnownKey{"Sha1ManyRounds", KeyDerivationDigest::Sha1, "password", "salt", 4096,
                               "4b007901b765489abead49d926f721d065a429c1"},
                      KnownKey{"Sha1LongInputsAndKey", KeyDerivationDigest::Sha1, "passwordPASSWORDpassword",
                               "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
                               "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
                      KnownKey{"Sha1ZeroBytesInside", KeyDerivationDigest::Sha1, "pass\0word"sv, "sa\0lt"sv, 4096,
                               "56fa6aa75548099dcc37d7f03425e0c3"},
                      KnownKey{"Sha256OneRound", KeyDerivationDigest::Sha256, "password", "salt", 1,
                               "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
                      KnownKey{"Sha256TwoRounds", KeyDerivationDigest::Sha256, "password", "salt", 2,
                               "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"},
                      KnownKey{"Sha256ManyRounds", KeyDerivationDigest::Sha256, "password", "salt", 4096,
                               "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
                      KnownKey{"Sha256LongInputsAndKey", KeyDerivationDigest::Sha256, "passwordPASSWORDpassword",
                               "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
                               "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
                      KnownKey{"Sha256ZeroBytesInside", KeyDerivationDigest::Sha256, "pass\0word"sv, "sa\0lt"sv, 4096,
                               "89b69d0516f829893c696226650a8687"}),
    [](const auto& param) { return std::string(param.param.name); });

// Passwords shorter and longer than a block of the digest (a long one is hashed first), salts of
// every size up to two blocks and none, keys of one block, part of one and several.
TEST(AKeyDerivation, GivesOpensslsKeyForRandomInputs) {
  // The fixed seed repeats the same generator sequence on each run, so a failing case number can
  // be reproduced with the same standard library.
  std::mt19937 random(20261218);
  // Both ends of the range count, so empty passwords and salts can come up. The size is drawn
  // before the contents, and each byte keeps the low 8 bits of one draw.
  auto someBytes = [&](std::size_t most) {
    Bytes bytes(std::uniform_int_distribution<std::size_t>(0, most)(random));
    for (std::byte& b : bytes) b = static_cast<std::byte>(random());
    return bytes;
  };
  for (int i = 0; i < 300; ++i) {
    const Bytes password = someBytes(150);
    const Bytes salt = someBytes(130);
    const auto rounds = std::uniform_int_distribution<std::uint32_t>(1, 600)(random);
    // Starts at 1, since a length of 0 is refused. At most 100 bytes means up to five SHA-1
    // outputs of 20 bytes or four SHA-256 outputs of 32.
    const auto length = std::uniform_int_distribution<std::size_t>(1, 100)(random);
    const auto digest = i % 2 == 0 ? KeyDerivationDigest::Sha1 : KeyDerivationDigest::Sha256;
    const Bytes expected = opensslKey(password, salt, rounds, digest, length);
    // Without this, a failure on both sides would compare empty with empty and pass. As length is
    // at least 1, an empty result is caught here.
    ASSERT_EQ(expected.size(), length);
    EXPECT_EQ(ours(password, salt, rounds, digest, length), expected)
        << "case " << i << ": password of " << password.size() << ", salt of " << salt.size() << ", " << rounds
        << " rounds";
  }
}

// In each call only one argument is zero and the rest are usable, so the refusal can come from
// that zero alone.
TEST(AKeyDerivation, OfNoRoundsOrNoBytesGivesNoKey) {
  EXPECT_FALSE(KeyDerivation::pbkdf2(asBytes("pw"), asBytes("salt"), 0, KeyDerivationDigest::Sha256, 32));
  EXPECT_FALSE(KeyDerivation::pbkdf2(asBytes("pw"), asBytes("salt"), 1, KeyDerivationDigest::Sha1, 0));
}

// The stop is looked at only every so many rounds: fewer rounds than that finish all the same.
TEST(AKeyDerivation, AskedToStopStopsAtItsFirstLook) {
  // The stop is requested before the derivation starts, so the result depends on the round count
  // and not on timing.
  std::stop_source stop;
  stop.request_stop();
  for (auto digest : {KeyDerivationDigest::Sha1, KeyDerivationDigest::Sha256}) {
    EXPECT_FALSE(KeyDerivation::pbkdf2(asBytes("pw"), asBytes("salt"), KeyDerivation::kRoundsBetweenLooks + 1, digest,
                                       32, stop.get_token()));
    // With SHA-1, 32 bytes take two blocks of kRoundsBetweenLooks rounds each. The key is still
    // expected, so finishing one block must not itself cause a look at the stop.
    EXPECT_TRUE(KeyDerivation::pbkdf2(asBytes("pw"), asBytes("salt"), KeyDerivation::kRoundsBetweenLooks, digest, 32,
                                      stop.get_token()));
  }
}

}  // namespace
}  // namespace fotolode
