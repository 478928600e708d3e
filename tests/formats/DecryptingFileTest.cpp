#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "EncryptedBackupWriter.h"
#include "FolderSnapshot.h"
#include "LimitedFileSystem.h"
#include "TemporaryFolder.h"
#include "formats/DecryptingFile.h"
#include "items/ExportWriter.h"
#include "platform/ReadOnlyFile.h"

namespace fotolode {
namespace {

using fixtures::EncryptedBackupWriter;
using fixtures::LimitedFileSystem;
using fixtures::TemporaryFolder;

constexpr std::size_t kChunk = DecryptingFile::kChunk;

// Bytes that differ from block to block and chunk to chunk, so a piece repeated or skipped shows.
Bytes patterned(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::byte>((i * 31 + i / 4093) & 0xff);
  return bytes;
}

void writeFile(const std::filesystem::path& path, ByteView bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

using fixtures::namesIn;

// An encrypted photo file in a backup of its own, and the writer that exports it decrypted.
class ADecryptingFile : public ::testing::Test {
 protected:
  const Bytes key_ = EncryptedBackupWriter::fileKeyFor("Media/DCIM/100APPLE/IMG_0001.JPG");

  std::unique_ptr<DecryptingFile> open(ByteView encrypted, std::uint64_t plainSize) {
    writeFile(backup_.path() / "photo", encrypted);
    auto file = ReadOnlyFile::open(backup_.path() / "photo");
    EXPECT_TRUE(file);
    return DecryptingFile::create(std::move(*file), SecureBytes(key_), plainSize);
  }
  Result<std::string, ExportError> exportStream(ByteStream& stream, StagedFileSystem& fileSystem) {
    return ExportWriter(fileSystem).write(destination_.path(), "IMG_0001.JPG", stream, std::nullopt);
  }
  Bytes exported() { return ReadOnlyFile::readAll(destination_.path() / "IMG_0001.JPG")->bytes; }

  TemporaryFolder backup_;
  TemporaryFolder destination_;
  LimitedFileSystem fileSystem_;
};

class ADecryptingFileOfEverySize : public ADecryptingFile, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(ADecryptingFileOfEverySize, ExportsThePlainBytesExactlyInPiecesNoLargerThanAChunk) {
  const Bytes plain = patterned(GetParam());
  auto stream = open(EncryptedBackupWriter::encrypt(key_, plain), plain.size());
  ASSERT_TRUE(stream);
  Bytes streamed;
  for (;;) {
    auto piece = stream->next();
    ASSERT_TRUE(piece) << piece.error().reason;
    if (piece->empty()) break;
    EXPECT_LE(piece->size(), kChunk);
    streamed.insert(streamed.end(), piece->begin(), piece->end());
  }
  EXPECT_EQ(streamed, plain);

  ASSERT_TRUE(stream->rewind());
  auto written = exportStream(*stream, fileSystem_);
  ASSERT_TRUE(written) << written.error().description;
  EXPECT_EQ(exported(), plain);
}

// Around a block, and around the chunk, where the block held back crosses from one read to the next.
INSTANTIATE_TEST_SUITE_P(Sizes, ADecryptingFileOfEverySize,
                         ::testing::Values(0, 1, 15, 16, 17, kChunk - 17, kChunk - 16, kChunk - 1, kChunk, kChunk + 1,
                                           kChunk + 16, 2 * kChunk + 5));

TEST_F(ADecryptingFile, StagedAgainUnderANameWritesTheWholePhotoOnceMore) {
  const Bytes plain = patterned(2 * kChunk + 100);
  auto stream = open(EncryptedBackupWriter::encrypt(key_, plain), plain.size());
  ASSERT_TRUE(stream);
  // Without /proc an unnamed file cannot be named: the writer stages it again under a name.
  fileSystem_.setHook([](const std::string& call) { return call == "nameUnnamed" ? ENOENT : 0; });
  auto written = exportStream(*stream, fileSystem_);
  ASSERT_TRUE(written) << written.error().description;
  EXPECT_EQ(namesIn(destination_.path()), std::vector<std::string>{"IMG_0001.JPG"});
  EXPECT_EQ(exported(), plain);
}

struct Damage {
  const char* name;
  // From the plain bytes and their encryption, the file as the backup holds it and the catalogue's size.
  std::function<std::pair<Bytes, std::uint64_t>(const Bytes& key, const Bytes& plain, const Bytes& encrypted)> make;
};

class ADamagedEncryptedFile : public ADecryptingFile, public ::testing::WithParamInterface<Damage> {};

// Large enough that pieces were already written when the end shows the damage.
TEST_P(ADamagedEncryptedFile, FailsThePhotoWithItsReasonAndLeavesNothingInTheFolder) {
  const Bytes plain = patterned(2 * kChunk + 40);
  auto [file, plainSize] = GetParam().make(key_, plain, EncryptedBackupWriter::encrypt(key_, plain));
  for (auto limits : {LimitedFileSystem::Limits{}, LimitedFileSystem::exfatThroughFuse()}) {
    auto stream = open(file, plainSize);
    ASSERT_TRUE(stream);
    LimitedFileSystem fileSystem(limits);
    auto written = exportStream(*stream, fileSystem);
    ASSERT_FALSE(written) << limits.name;
    EXPECT_EQ(written.error().kind, ExportFailure::NoBytes) << limits.name;
    // The content does not check out: no system error lies behind it.
    EXPECT_EQ(written.error().error, 0) << limits.name;
    EXPECT_FALSE(written.error().description.empty()) << limits.name;
    EXPECT_TRUE(namesIn(destination_.path()).empty()) << limits.name;
  }
}

std::pair<Bytes, std::uint64_t> asStored(Bytes file, std::uint64_t plainSize) {
  return {std::move(file), plainSize};
}

INSTANTIATE_TEST_SUITE_P(
    Damages, ADamagedEncryptedFile,
    ::testing::Values(
        Damage{"CutByABlock",
               [](const Bytes&, const Bytes& plain, const Bytes& encrypted) {
                 return asStored(Bytes(encrypted.begin(), encrypted.end() - 16), plain.size());
               }},
        Damage{"NotWholeBlocks",
               [](const Bytes&, const Bytes& plain, const Bytes& encrypted) {
                 return asStored(Bytes(encrypted.begin(), encrypted.end() - 3), plain.size());
               }},
        Damage{"GrownByABlock",
               [](const Bytes&, const Bytes& plain, Bytes encrypted) {
                 encrypted.insert(encrypted.end(), encrypted.end() - 16, encrypted.end());
                 return asStored(encrypted, plain.size());
               }},
        Damage{"Empty", [](const Bytes&, const Bytes& plain, const Bytes&) { return asStored({}, plain.size()); }},
        // The plain bytes with a last byte that is no padding, encrypted as they stand.
        Damage{"BadPadding",
               [](const Bytes& key, const Bytes& plain, const Bytes&) {
                 Bytes padded = plain;
                 padded.resize((padded.size() / 16 + 1) * 16, std::byte{0x07});
                 padded.back() = std::byte{0x00};
                 Bytes encrypted = EncryptedBackupWriter::encrypt(key, padded);
                 encrypted.resize(padded.size());
                 return asStored(encrypted, plain.size());
               }},
        // A block's worth of difference the sizes alone allow, found only by the padding at the end.
        Damage{"SizeUnlikeTheCatalogues", [](const Bytes&, const Bytes& plain,
                                             const Bytes& encrypted) { return asStored(encrypted, plain.size() - 1); }},
        Damage{"TheWrongKey",
               [](const Bytes&, const Bytes& plain, const Bytes&) {
                 return asStored(EncryptedBackupWriter::encrypt(EncryptedBackupWriter::fileKeyFor("other"), plain),
                                 plain.size());
               }}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ADecryptingFile, CutShortWhileBeingReadFailsThePhotoAndLeavesNothing) {
  const Bytes plain = patterned(3 * kChunk);
  auto stream = open(EncryptedBackupWriter::encrypt(key_, plain), plain.size());
  ASSERT_TRUE(stream);
  auto first = stream->next();
  ASSERT_TRUE(first);
  // The backup's file shrinks after it was opened and measured.
  std::filesystem::resize_file(backup_.path() / "photo", kChunk + 32);
  ASSERT_TRUE(stream->rewind());
  auto written = exportStream(*stream, fileSystem_);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind, ExportFailure::NoBytes);
  EXPECT_TRUE(namesIn(destination_.path()).empty());
}

}  // namespace
}  // namespace fotolode
