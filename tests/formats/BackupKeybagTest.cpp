/*
 * Follows a password through an encrypted backup's keybag: parsing the tagged blocks, deriving the
 * password key, and unwrapping the class keys. Bags that must unlock come from
 * EncryptedBackupWriter, while malformed and slow ones are joined by hand from single blocks with
 * filler for wrapped keys. The failure tests check the kind or the reason as well as the refusal,
 * since a damaged bag, a wrong password and a cancelled run have to stay distinguishable. The
 * derivation itself is compared with OpenSSL and with published vectors.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <openssl/evp.h>

#include "EncryptedBackupWriter.h"
#include "formats/BackupKeybag.h"
#include "formats/BackupUnlocker.h"
#include "formats/KeyDerivation.h"

namespace fotolode {
namespace {

using fixtures::EncryptedBackupWriter;
using fixtures::keybagBlock;
using fixtures::keybagNumber;
using fixtures::KeybagScheme;

// Appends the parts in the order given. That order matters to the callers, because a bag's own
// attributes have to come before its class keys.
Bytes join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// One complete class key, opened by its own UUID block. The 40 bytes under WPKY are filler of the
// right length, so this suits tests that end at parsing, not ones that need a key to unwrap.
Bytes classKey(std::uint32_t protectionClass) {
  return join({keybagBlock("UUID", Bytes(16, std::byte{0x11})), keybagNumber("CLAS", protectionClass),
               keybagNumber("WRAP", 3), keybagNumber("KTYP", 0), keybagBlock("WPKY", Bytes(40, std::byte{0x22}))});
}

// Three blocks that open a bag, without ITER, so that each case can add its own round count,
// repeat it or leave it out.
Bytes head() {
  return join({keybagNumber("VERS", 3), keybagBlock("UUID", Bytes(16, std::byte{0x01})),
               keybagBlock("SALT", Bytes(20, std::byte{0x02}))});
}

TEST(ABackupKeybag, ReadsTheAttributesAndClassKeysOfBothSchemes) {
  for (auto scheme : {KeybagScheme::Current, KeybagScheme::Legacy}) {
    // The two round counts differ so that a parser that mixed up ITER and DPIC would fail the
    // checks below.
    EncryptedBackupWriter writer("pw", scheme, 7, 9);
    auto bag = BackupKeybag::parse(writer.keybag());
    ASSERT_TRUE(bag) << bag.error().reason;
    EXPECT_EQ(bag->iterations, 7u);
    EXPECT_EQ(bag->salt.size(), 20u);
    EXPECT_EQ(bag->hasDataProtectionRound(), scheme == KeybagScheme::Current);
    if (scheme == KeybagScheme::Current) {
      EXPECT_EQ(bag->dataProtectionIterations, 9u);
    }
    ASSERT_EQ(bag->classKeys.size(), std::size(EncryptedBackupWriter::kProtectionClasses));
    EXPECT_EQ(bag->classKeys[2].protectionClass, 3u);
    EXPECT_TRUE(bag->classKeys[2].wrappedByPassword());
    EXPECT_EQ(bag->classKeys[2].wrappedKey.size(), 40u);
  }
}

// Every prefix of a sound keybag, copied to a buffer of its own size so that a read beyond it
// shows under the sanitizers, is refused with a reason, except where it ends right after a whole
// class key: that is a sound keybag with fewer class keys.
TEST(ABackupKeybag, CutShortAtEveryByteIsRefusedWithAReasonUnlessItEndsAfterAClassKey) {
  EncryptedBackupWriter writer("pw", KeybagScheme::Current);
  const Bytes& whole = writer.keybag();
  std::vector<std::size_t> classKeyEnds;
  for (std::size_t n = 0; n < std::size(EncryptedBackupWriter::kProtectionClasses); ++n) {
    // The wrapped key is the last block of a class key, so its start plus its 40 bytes is where
    // that class key ends.
    classKeyEnds.push_back(writer.wrappedClassKeyOffset(n) + 40);
  }
  for (std::size_t size = 0; size < whole.size(); ++size) {
    auto cut = std::make_unique<std::byte[]>(size);
    std::copy(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size), cut.get());
    auto bag = BackupKeybag::parse(ByteView(cut.get(), size));
    auto end = std::find(classKeyEnds.begin(), classKeyEnds.end(), size);
    if (end == classKeyEnds.end()) {
      ASSERT_FALSE(bag) << size;
      EXPECT_FALSE(bag.error().reason.empty()) << size;
    } else {
      ASSERT_TRUE(bag) << size << ": " << bag.error().reason;
      // The ends were stored in order, so the index found plus one is the number of whole class
      // keys: a cut at classKeyEnds[0] keeps 1, at classKeyEnds[1] keeps 2.
      EXPECT_EQ(bag->classKeys.size(), static_cast<std::size_t>(end - classKeyEnds.begin()) + 1) << size;
    }
  }
}

// The name becomes part of the test's name, so it may hold only letters, digits and underscores,
// and must be unique. The reason is a fragment that the parser's message has to contain.
struct Malformed {
  const char* name;
  Bytes bag;
  const char* reason;
};

class AMalformedKeybag : public ::testing::TestWithParam<Malformed> {};

TEST_P(AMalformedKeybag, IsRefusedWithItsReason) {
  auto bag = BackupKeybag::parse(GetParam().bag);
  ASSERT_FALSE(bag);
  EXPECT_NE(bag.error().reason.find(GetParam().reason), std::string::npos) << bag.error().reason;
}

// The length bytes 0, 0, 1, 0 are big-endian 256 with nothing after them. "ITE" is reported as
// block 4 because head() supplies three whole blocks. Round counts are limited singly and in sum:
// 15,000,000 and 10,000,000 each stay under 20,000,000, but their total of 25,000,000 does not. A
// repeated attribute is refused even when it has the same value, as with the two ITER blocks of
// 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, AMalformedKeybag,
    ::testing::Values(
        Malformed{"Empty", {}, "empty"},
        Malformed{"LengthBeyondTheEnd",
                  join({head(), toBytes("ITER"), Bytes{std::byte{0}, std::byte{0}, std::byte{1}, std::byte{0}}}),
                  "says it holds 256 bytes, but only 0 follow"},
        Malformed{"HugeLength", join({toBytes("SALT"), Bytes(4, std::byte{0xFF}), Bytes(8, std::byte{1})}),
                  "says it holds 4294967295 bytes"},
        Malformed{"HeaderCutShort", join({head(), toBytes("ITE")}), "ends inside the header of block 4"},
        Malformed{"NumberOfThreeBytes", join({head(), keybagBlock("ITER", Bytes(3, std::byte{1})), classKey(1)}),
                  "ITER holds 3 bytes, not the 4 of a number"},
        Malformed{"NoSalt", join({keybagNumber("ITER", 10), classKey(1)}), "no SALT"},
        Malformed{"EmptySalt", join({keybagBlock("SALT", {}), keybagNumber("ITER", 10), classKey(1)}),
                  "SALT holds 0 bytes"},
        Malformed{"NoIter", join({head(), classKey(1)}), "no ITER"},
        Malformed{"NoRounds", join({head(), keybagNumber("ITER", 0), classKey(1)}), "asks for no rounds"},
        Malformed{"AbsurdRounds", join({head(), keybagNumber("ITER", 0xFFFFFFFF), classKey(1)}),
                  "asks for 4294967295 rounds of key derivation, more than the 20000000"},
        Malformed{"TooManyRoundsInAll",
                  join({head(), keybagNumber("ITER", 15'000'000), keybagNumber("DPIC", 10'000'000),
                        keybagBlock("DPSL", Bytes(20, std::byte{3})), classKey(1)}),
                  "asks for 25000000 rounds of key derivation in all, more than the 20000000"},
        Malformed{"SecondIter", join({head(), keybagNumber("ITER", 10), keybagNumber("ITER", 10), classKey(1)}),
                  "a second ITER block"},
        Malformed{"SecondSalt",
                  join({head(), keybagNumber("ITER", 10), keybagBlock("SALT", Bytes(20, std::byte{7})), classKey(1)}),
                  "a second SALT block"},
        Malformed{"SecondFirstRoundSalt",
                  join({head(), keybagNumber("ITER", 10), keybagNumber("DPIC", 10),
                        keybagBlock("DPSL", Bytes(20, std::byte{3})), keybagBlock("DPSL", Bytes(20, std::byte{4})),
                        classKey(1)}),
                  "a second DPSL block"},
        Malformed{"AbsurdFirstRounds",
                  join({head(), keybagNumber("ITER", 10), keybagNumber("DPIC", 200'000'000),
                        keybagBlock("DPSL", Bytes(20, std::byte{3})), classKey(1)}),
                  "DPIC asks for 200000000 rounds"},
        Malformed{"SaltOfTheFirstRoundAlone",
                  join({head(), keybagNumber("ITER", 10), keybagBlock("DPSL", Bytes(20, std::byte{3})), classKey(1)}),
                  "DPSL block but no DPIC"},
        Malformed{"NoClassKeys", join({head(), keybagNumber("ITER", 10)}), "no class keys"},
        Malformed{"ClassKeyWithoutClass",
                  join({head(), keybagNumber("ITER", 10), keybagBlock("UUID", Bytes(16, std::byte{9})),
                        keybagBlock("WPKY", Bytes(40, std::byte{9}))}),
                  "class key 1 has no CLAS"},
        Malformed{"ClassKeyWithoutWrappedKey",
                  join({head(), keybagNumber("ITER", 10), keybagBlock("UUID", Bytes(16, std::byte{9})),
                        keybagNumber("CLAS", 3)}),
                  "class key 1 has no WPKY"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ABackupKeybag, WhoseWrappedKeyIsNotFortyBytesIsRefusedBeforeAnyKeyDerivation) {
  Bytes bag = join({head(), keybagNumber("ITER", 10), keybagBlock("UUID", Bytes(16, std::byte{9})),
                    keybagNumber("CLAS", 1), keybagNumber("WRAP", 2), keybagBlock("WPKY", Bytes(39, std::byte{9}))});
  auto keys = BackupUnlocker::unlock(bag, std::nullopt, SecureBytes::fromText("pw"));
  ASSERT_FALSE(keys);
  // A wrapped key of the wrong length is the bag's fault whatever the password, so it must not be
  // reported as a wrong password.
  EXPECT_EQ(keys.error().kind, UnlockFailure::Kind::DamagedKeybag);
  EXPECT_NE(keys.error().reason.find("holds 39 bytes, not 40"), std::string::npos) << keys.error().reason;
}

// A block of a bag attribute's tag among the class keys, once enough to change the rounds or the
// salt after the sound ones had been read.
struct LateAttribute {
  const char* name;
  Bytes block;
};

class AKeybagWithABagAttributeAmongItsClassKeys : public ::testing::TestWithParam<LateAttribute> {};

TEST_P(AKeybagWithABagAttributeAmongItsClassKeys, KeepsTheAttributesBeforeTheClassKeysAndUnlocks) {
  for (auto scheme : {KeybagScheme::Current, KeybagScheme::Legacy}) {
    EncryptedBackupWriter writer("pw", scheme, 7, 9);
    Bytes bag = writer.keybag();
    // The block lands behind the last class key's blocks with no new UUID before it, so the parser
    // meets it while it is still among the class keys.
    bag.insert(bag.end(), GetParam().block.begin(), GetParam().block.end());
    auto parsed = BackupKeybag::parse(bag);
    ASSERT_TRUE(parsed) << parsed.error().reason;
    EXPECT_EQ(parsed->iterations, 7u);
    EXPECT_EQ(parsed->salt, BackupKeybag::parse(writer.keybag())->salt);
    if (scheme == KeybagScheme::Current) {
      EXPECT_EQ(parsed->dataProtectionIterations, 9u);
    }
    // Parsing alone would not show which values the derivation uses. The class keys unwrap only
    // under a key derived from the original salts and rounds, so success proves that the late
    // block had no effect.
    auto keys = BackupUnlocker::unlock(bag, std::nullopt, SecureBytes::fromText("pw"));
    ASSERT_TRUE(keys) << keys.error().reason;
  }
}

// 99,000,000 rounds is beyond the 20,000,000 the parser accepts, so a late count that was taken up
// would make the bag fail.
INSTANTIATE_TEST_SUITE_P(Tags, AKeybagWithABagAttributeAmongItsClassKeys,
                         ::testing::Values(LateAttribute{"Iter", keybagNumber("ITER", 99'000'000)},
                                           LateAttribute{"Salt", keybagBlock("SALT", Bytes(20, std::byte{0x5A}))},
                                           LateAttribute{"FirstRounds", keybagNumber("DPIC", 99'000'000)},
                                           LateAttribute{"FirstSalt", keybagBlock("DPSL", Bytes(20, std::byte{0x5B}))}),
                         [](const auto& param) { return std::string(param.param.name); });

// A bag that asks for as many rounds as may be: seconds of derivation, unless it is stopped.
Bytes slowKeybag() {
  // The two counts add up to exactly 20,000,000, the most that is allowed. A larger sum would be
  // refused for its size, and the tests below would no longer reach the cancellation they check.
  return join({head(), keybagNumber("ITER", 10'000'000), keybagNumber("DPIC", 10'000'000),
               keybagBlock("DPSL", Bytes(20, std::byte{3})), keybagBlock("UUID", Bytes(16, std::byte{9})),
               keybagNumber("CLAS", 1), keybagNumber("WRAP", 2), keybagBlock("WPKY", Bytes(40, std::byte{9}))});
}

TEST(AnUnlock, AskedToStopBeforeItsDerivationIsCancelledAndGivesNoKeys) {
  std::stop_source stop;
  stop.request_stop();
  auto keys = BackupUnlocker::unlock(slowKeybag(), std::nullopt, SecureBytes::fromText("pw"), stop.get_token());
  ASSERT_FALSE(keys);
  EXPECT_EQ(keys.error().kind, UnlockFailure::Kind::Cancelled);
}

TEST(AnUnlock, AskedToStopWhileItDerivesIsCancelled) {
  std::stop_source stop;
  // Stays empty if the unlock yields keys, and an empty optional equals no kind, so the final
  // check fails in that case too.
  std::optional<UnlockFailure::Kind> kind;
  std::thread unlocking([&] {
    auto keys = BackupUnlocker::unlock(slowKeybag(), std::nullopt, SecureBytes::fromText("pw"), stop.get_token());
    kind = keys ? std::nullopt : std::optional(keys.error().kind);
  });
  // Nothing waits for the derivation to begin, so the request may arrive before it or during it.
  // Either way the result has to be Cancelled.
  stop.request_stop();
  // The thread writes kind without a lock and uses stop by reference, so it has to finish before
  // kind is read and before either goes out of scope.
  unlocking.join();
  EXPECT_EQ(kind, UnlockFailure::Kind::Cancelled);
}

struct DerivationCase {
  const char* name;
  KeyDerivationDigest digest;
  std::uint32_t rounds;
  std::size_t length;
};

class AKeyDerivation : public ::testing::TestWithParam<DerivationCase> {};

// The rounds straddle the points where the derivation looks for a stop, and the lengths take one
// block of the digest, a part of one, and several.
TEST_P(AKeyDerivation, GivesTheKeyOfOpensslsPbkdf2) {
  const DerivationCase& c = GetParam();
  const EVP_MD* digest = c.digest == KeyDerivationDigest::Sha1 ? EVP_sha1() : EVP_sha256();
  // HMAC with SHA-1 or SHA-256 works on blocks of 64 bytes and hashes a longer key first. So 64 is
  // the last length used as it is, 65 the first that is hashed, and 0 covers the empty password.
  for (std::size_t passwordLength : {0u, 1u, 16u, 64u, 65u, 200u}) {
    Bytes password(passwordLength);
    // The cast keeps the low eight bits: i = 0 gives 11, i = 1 gives 48, and i = 7 gives 270,
    // stored as 14. No value repeats within 200 bytes, so a misplaced or dropped byte changes the
    // password.
    for (std::size_t i = 0; i < password.size(); ++i) password[i] = static_cast<std::byte>(i * 37 + 11);
    const Bytes salt = toBytes("a salt of twenty b.");
    Bytes expected(c.length);
    // OpenSSL returns 1 on success; without this check a failed call would leave zeros as the
    // expected key.
    ASSERT_EQ(PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(password.data()), static_cast<int>(password.size()),
                                reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                                static_cast<int>(c.rounds), digest, static_cast<int>(c.length),
                                reinterpret_cast<unsigned char*>(expected.data())),
              1);
    auto key = KeyDerivation::pbkdf2(password, salt, c.rounds, c.digest, c.length);
    ASSERT_TRUE(key) << passwordLength;
    EXPECT_EQ(Bytes(key->view().begin(), key->view().end()), expected) << passwordLength;
  }
}

// SHA-1 gives 20 bytes a block and SHA-256 gives 32. So 32 bytes from SHA-1 need one block and 12
// bytes of a second, 7 bytes are part of one, and 80 bytes from SHA-256 are 32 + 32 + 16, with the
// last block cut. The counts 4095, 4096 and 4097 catch a round lost or done twice around a look
// for a stop.
INSTANTIATE_TEST_SUITE_P(Cases, AKeyDerivation,
                         ::testing::Values(DerivationCase{"Sha1OneRound", KeyDerivationDigest::Sha1, 1, 32},
                                           DerivationCase{"Sha1BeforeTheFirstLook", KeyDerivationDigest::Sha1, 4095,
                                                          20},
                                           DerivationCase{"Sha1AtTheFirstLook", KeyDerivationDigest::Sha1, 4096, 32},
                                           DerivationCase{"Sha1PastTheFirstLook", KeyDerivationDigest::Sha1, 4097, 7},
                                           DerivationCase{"Sha256OneRound", KeyDerivationDigest::Sha256, 1, 32},
                                           DerivationCase{"Sha256SeveralLooks", KeyDerivationDigest::Sha256, 10000, 32},
                                           DerivationCase{"Sha256ThreeBlocks", KeyDerivationDigest::Sha256, 3, 80}),
                         [](const auto& param) { return std::string(param.param.name); });

// RFC 6070: PBKDF2-HMAC-SHA1 of "password" and "salt"; a longer key starts with the shorter one.
TEST(APasswordKey, IsPbkdf2WithHmacSha1WhereTheKeybagHasNoFirstRound) {
  // Filled in by hand and never parsed: deriving the password key needs the salts and round
  // counts, but no class keys.
  BackupKeybag bag;
  bag.salt = toBytes("salt");
  bag.iterations = 2;
  auto key = BackupUnlocker::passwordKey(bag, SecureBytes::fromText("password"));
  ASSERT_TRUE(key);
  ASSERT_EQ(key->size(), 32u);
  const unsigned char expected[] = {0xea, 0x6c, 0x01, 0x4d, 0xc7, 0x2d, 0x6f, 0x8c, 0xcd, 0x1e,
                                    0xd9, 0x2a, 0xce, 0x1d, 0x41, 0xf0, 0xd8, 0xde, 0x89, 0x57};
  // The vector is 20 bytes and the key 32, so only the key's first SHA-1 block is compared.
  EXPECT_EQ(0, std::memcmp(key->data(), expected, sizeof expected));
}

TEST(APasswordKey, RunsTheSha256RoundFirstWhereTheKeybagHasOne) {
  BackupKeybag bag;
  bag.salt = toBytes("salt");
  bag.iterations = 2;
  // Has to be derived before the two fields below are set, because the same bag then gains its
  // first round.
  auto legacy = BackupUnlocker::passwordKey(bag, SecureBytes::fromText("password"));
  bag.dataProtectionSalt = toBytes("salt");
  bag.dataProtectionIterations = 1;
  auto current = BackupUnlocker::passwordKey(bag, SecureBytes::fromText("password"));
  // PBKDF2-HMAC-SHA256("password", "salt", 1, 32), a known vector, is the second round's password.
  const unsigned char first[] = {0x12, 0x0f, 0xb6, 0xcf, 0xfc, 0xf8, 0xb3, 0x2c, 0x43, 0xe7, 0x22,
                                 0x52, 0x56, 0xc4, 0xf8, 0x37, 0xa8, 0x65, 0x48, 0xc9, 0x2c, 0xcc,
                                 0x35, 0x48, 0x08, 0x05, 0x98, 0x7c, 0xb7, 0x0b, 0xe1, 0x7b};
  BackupKeybag second;
  second.salt = toBytes("salt");
  second.iterations = 2;
  // With no first round in this bag, the vector goes straight into the SHA-1 round. It is passed
  // as raw bytes because a derived key is not text.
  auto expected = BackupUnlocker::passwordKey(
      second, SecureBytes(ByteView(reinterpret_cast<const std::byte*>(first), sizeof first)));
  // All three are dereferenced below, so a failed derivation has to end the test here.
  ASSERT_TRUE(current && legacy && expected);
  EXPECT_TRUE(std::equal(current->view().begin(), current->view().end(), expected->view().begin()));
  // Were the first round skipped, current would be the same key as legacy.
  EXPECT_FALSE(std::equal(current->view().begin(), current->view().end(), legacy->view().begin()));
}

TEST(AnUnlock, OfAKeybagWithOneTamperedClassKeyAmongSoundOnesIsDamageNotAWrongPassword) {
  EncryptedBackupWriter writer("pw", KeybagScheme::Legacy);
  Bytes bag = writer.keybag();
  // Flips one bit inside a wrapped key. Index 5 counts from zero while the reason counts from one,
  // hence "class key 6" below.
  bag[writer.wrappedClassKeyOffset(5) + 3] ^= std::byte{0x40};
  auto keys = BackupUnlocker::unlock(bag, std::nullopt, SecureBytes::fromText("pw"));
  ASSERT_FALSE(keys);
  // The other class keys still unwrap, which shows that the password is right and that the one
  // failure is damage.
  EXPECT_EQ(keys.error().kind, UnlockFailure::Kind::DamagedKeybag);
  EXPECT_NE(keys.error().reason.find("class key 6 does not unwrap"), std::string::npos) << keys.error().reason;
}

TEST(AnUnlock, WithTheWrongPasswordFailsEveryUnwrap) {
  EncryptedBackupWriter writer("pw", KeybagScheme::Current);
  // Near misses of "pw": empty, another letter case, a trailing space and a prefix. A password
  // that was trimmed, case-folded or cut short before derivation would let one of them through.
  for (const char* password : {"", "pW", "pw ", "p"}) {
    auto keys = BackupUnlocker::unlock(writer.keybag(), writer.manifestKey(), SecureBytes::fromText(password));
    ASSERT_FALSE(keys) << password;
    EXPECT_EQ(keys.error().kind, UnlockFailure::Kind::WrongPassword) << password;
  }
  // The same bag opens with the right password, so the refusals above were due to the passwords
  // and not to the bag.
  auto keys = BackupUnlocker::unlock(writer.keybag(), writer.manifestKey(), SecureBytes::fromText("pw"));
  ASSERT_TRUE(keys) << keys.error().reason;
  EXPECT_EQ((*keys)->classKeyCount(), std::size(EncryptedBackupWriter::kProtectionClasses));
  // Present because the wrapped manifest key was handed in; other tests here pass std::nullopt and
  // unlock the class keys without it.
  EXPECT_TRUE((*keys)->manifestKey());
}

}  // namespace
}  // namespace fotolode
