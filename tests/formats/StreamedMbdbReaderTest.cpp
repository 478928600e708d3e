/*
 * Tests reading an MBDB catalogue through a small window against reading it whole. A catalogue of
 * mixed records is built in memory, passOver drains a reader into a Pass that can be compared, and
 * the streamed reader must give the same Pass as the reader over all the bytes. The tests vary the
 * window, the bytes given per read and the point where the file is cut. Others make a read fail,
 * let the file grow during the pass, or open files with no usable header.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "BackupFixture.h"
#include "MbdbWriter.h"
#include "TemporaryFolder.h"
#include "formats/iOS5MBDBReader.h"

namespace fotolode {
namespace {

using fixtures::MbdbRecord;
using fixtures::MbdbWriter;

constexpr std::string_view kKept = "CameraRollDomain";

// The hash and the length are the same for each record, so records differ only in domain, path and
// properties.
MbdbRecord inDomain(std::string domain, std::string path, std::vector<fixtures::MbdbProperty> properties = {}) {
  MbdbRecord record;
  record.domain = std::move(domain);
  record.path = std::move(path);
  record.dataHash = std::string(20, '\x5A');
  record.filelength = 1234;
  record.properties = std::move(properties);
  return record;
}

// Records of other domains between the kept ones, one far larger than the smaller windows, and
// properties (one naming the domain, one read as hexadecimal).
MbdbWriter mixedCatalogue() {
  MbdbWriter writer;
  writer.record(inDomain("AppDomain-a", "Library/a"));
  writer.record(inDomain("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0001.JPG"));
  // The 700-byte path alone is longer than a 512-byte window, so skipping this record has to cross
  // window edges.
  writer.record(inDomain("HomeDomain", std::string(700, 'h')));
  writer.record(inDomain("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0002.JPG",
                         {{"com.apple.assetsd.UUID", std::string(16, '\x11')}, {"note", std::string("n")}}));
  // Here the kept domain's name is only the value of a property. The record itself belongs to
  // another domain.
  writer.record(inDomain("HomeDomain", "moved", {{"domain", std::string("CameraRollDomain")}}));
  writer.record(inDomain("CameraRollDomain", std::string(300, 'p')));
  writer.record(inDomain("AppDomain-b", "Library/b"));
  return writer;
}

// The bytes as a source that gives at most `perRead` of them at a time, as a read may.
iOS5MBDBReader::Source sourceOf(Bytes bytes, std::size_t perRead) {
  // Shared ownership keeps the bytes alive as long as any copy of the returned function, and
  // copying the function does not copy the catalogue.
  auto shared = std::make_shared<const Bytes>(std::move(bytes));
  return [shared, perRead](std::byte* into, std::size_t count, std::uint64_t offset) -> std::optional<std::size_t> {
    // Zero bytes mean the end of the file, while an empty optional would mean a failed read. The
    // check must come before the subtraction below, which would wrap for an offset past the end.
    if (offset >= shared->size()) return std::size_t{0};
    // With 5 bytes per read, a request for 64 gets 5, and two bytes before the end it gets 2. The
    // caller has to ask again for the rest.
    const std::size_t given = std::min({count, perRead, shared->size() - static_cast<std::size_t>(offset)});
    std::memcpy(into, shared->data() + offset, given);
    return given;
  };
}

// What a pass gives: each record's path and where the next one starts, then how it ended.
struct Pass {
  std::vector<std::string> paths;
  std::vector<std::uint64_t> positions;
  LoadStatus status = LoadStatus::NotLoaded;
  std::string reason;
  bool operator==(const Pass&) const = default;
};

void PrintTo(const Pass& pass, std::ostream* out) {
  *out << pass.paths.size() << " records, ending " << static_cast<int>(pass.status) << " \"" << pass.reason << "\"";
}

// Uses the reader up, so each pass needs a fresh one. The position is taken straight after each
// record, and the outcome only once no record is left, when it tells how the pass ended.
Pass passOver(iOS5MBDBReader& reader, bool oneDomain) {
  Pass pass;
  while (auto record = oneDomain ? reader.nextEntryOfDomain(kKept) : reader.nextEntry()) {
    pass.paths.push_back(record->path() + "|" + record->domain() + "|" + std::to_string(record->filelength()) + "|" +
                         (record->value("com.apple.assetsd.UUID") ? "uuid" : ""));
    pass.positions.push_back(reader.position());
  }
  pass.status = reader.outcome().status;
  pass.reason = reader.outcome().reason;
  return pass;
}

// `window` is the size asked of the streamed reader, `perRead` the most the source gives in one
// read.
struct WindowCase {
  const char* name;
  std::size_t window;
  std::size_t perRead;
};

void PrintTo(const WindowCase& c, std::ostream* out) {
  *out << c.name;
}

class AStreamedReader : public ::testing::TestWithParam<WindowCase> {};

// Against the reader over all the bytes, the file cut at every byte: the same records at the same
// positions and the same end, in the full pass and in the one that keeps a domain, whichever record
// a window's edge falls in.
TEST_P(AStreamedReader, GivesWhatTheReaderOverTheWholeFileGivesAtEveryCut) {
  const MbdbWriter writer = mixedCatalogue();
  // Starts at the bare header, because anything shorter already fails on opening, and includes the
  // full size, so the uncut catalogue is compared too.
  for (std::size_t cut = iOS5MBDBReader::kHeaderSize; cut <= writer.size(); ++cut) {
    const Bytes truncated(writer.bytes().begin(), writer.bytes().begin() + static_cast<std::ptrdiff_t>(cut));
    for (bool oneDomain : {false, true}) {
      iOS5MBDBReader whole{Bytes(truncated)};
      const Pass expected = passOver(whole, oneDomain);
      auto streamed = iOS5MBDBReader::streamed(sourceOf(truncated, GetParam().perRead), {}, GetParam().window);
      ASSERT_TRUE(streamed) << "cut at " << cut;
      // An assertion, so that the first cut that differs ends the test instead of repeating the
      // failure for the cuts after it.
      ASSERT_EQ(passOver(*streamed, oneDomain), expected) << "cut at " << cut << (oneDomain ? ", one domain" : "");
      EXPECT_EQ(streamed->position(), whole.position()) << "cut at " << cut;
    }
  }
}

// A limit of 1 << 20 bytes per read is larger than the whole catalogue and so never bites. Only
// the case with 5 bytes per read needs many reads to fill its 64-byte window.
INSTANTIATE_TEST_SUITE_P(Cases, AStreamedReader,
                         ::testing::Values(WindowCase{"HeaderSizedWindow", 1, 1 << 20},
                                           WindowCase{"WindowSmallerThanARecord", 17, 1 << 20},
                                           WindowCase{"WindowOfAboutARecord", 90, 1 << 20},
                                           WindowCase{"WindowSmallerThanTheLargestRecord", 512, 1 << 20},
                                           WindowCase{"ReadsGivingAFewBytesEach", 64, 5},
                                           WindowCase{"WindowLargerThanTheFile", 1 << 16, 1 << 20}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(AStreamedReader, NamesAFileThatFailsToReadMidwayDamagedRatherThanCutShort) {
  const MbdbWriter writer = mixedCatalogue();
  auto bytes = sourceOf(writer.bytes(), 1 << 20);
  const std::size_t failAt = writer.size() / 2;
  // Serves the first half of the catalogue and then reports a failed read. Requests that reach
  // across the middle are shortened to end there, so no byte beyond it is ever handed out.
  iOS5MBDBReader::Source failing = [bytes, failAt](std::byte* into, std::size_t count,
                                                   std::uint64_t offset) -> std::optional<std::size_t> {
    if (offset >= failAt) return std::nullopt;
    return bytes(into, std::min<std::size_t>(count, failAt - static_cast<std::size_t>(offset)), offset);
  };
  auto reader = iOS5MBDBReader::streamed(failing, "/backup/Manifest.mbdb", 64);
  ASSERT_TRUE(reader);
  // The records themselves do not matter here. The loop ends on a failure just as it does at the
  // end of the file, and only the outcome tells the two apart.
  while (reader->nextEntry()) {
  }
  EXPECT_EQ(reader->outcome().status, LoadStatus::CatalogueDamaged);
  EXPECT_EQ(reader->outcome().file, std::filesystem::path("/backup/Manifest.mbdb"));
}

TEST(AStreamedReader, ReadsNoFurtherThanTheSizeTheFileHadWhenOpened) {
  fixtures::TemporaryFolder folder;
  const MbdbWriter writer = mixedCatalogue();
  fixtures::BackupFixture(folder.path()).file("Manifest.mbdb", writer.bytes());
  const std::filesystem::path file = folder.path() / "Manifest.mbdb";
  auto whole = iOS5MBDBReader::open(file);
  ASSERT_TRUE(whole);
  // Taken before the file grows, as the measure for the streamed pass.
  const Pass expected = passOver(*whole, false);
  // Must be opened before the file is extended below, as the size at this moment is the one that
  // counts.
  auto streamed = iOS5MBDBReader::openStreamed(file, 64);
  ASSERT_TRUE(streamed);
  // Another whole record lands at the end while the pass is under way.
  MbdbWriter more;
  more.record(inDomain("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0003.JPG"));
  // The second writer's own header is cut off, which leaves a lone record that would be read as
  // valid if the pass ran on into it.
  const Bytes added(more.bytes().begin() + static_cast<std::ptrdiff_t>(iOS5MBDBReader::kHeaderSize),
                    more.bytes().end());
  std::filesystem::resize_file(file, writer.size() + added.size());
  {
    // Opened for update, since a mode that truncates would destroy the records the streamed reader
    // has yet to read.
    std::FILE* out = std::fopen(file.c_str(), "r+b");
    ASSERT_NE(out, nullptr);
    std::fseek(out, static_cast<long>(writer.size()), SEEK_SET);
    ASSERT_EQ(std::fwrite(added.data(), 1, added.size(), out), added.size());
    std::fclose(out);
  }
  EXPECT_EQ(passOver(*streamed, false), expected);
}

// The file's failures before any record, as open() gives them.
struct OpenCase {
  const char* name;
  std::optional<Bytes> contents;  // none: no file at all
};

void PrintTo(const OpenCase& c, std::ostream* out) {
  *out << c.name;
}

class AStreamedOpen : public ::testing::TestWithParam<OpenCase> {};

TEST_P(AStreamedOpen, FailsOrSucceedsAsTheWholeFilesOpenDoes) {
  fixtures::TemporaryFolder folder;
  const std::filesystem::path file = folder.path() / "Manifest.mbdb";
  if (GetParam().contents) fixtures::BackupFixture(folder.path()).file("Manifest.mbdb", *GetParam().contents);
  // The two tiny windows and the default must all give the same answer as the whole-file open.
  for (std::size_t window : {std::size_t{1}, std::size_t{7}, iOS5MBDBReader::kWindowBytes}) {
    auto whole = iOS5MBDBReader::open(file);
    auto streamed = iOS5MBDBReader::openStreamed(file, window);
    // Both must agree on success before either an error or a reader is taken out of them.
    ASSERT_EQ(bool(streamed), bool(whole)) << window;
    if (!whole) {
      EXPECT_EQ(streamed.error().kind, whole.error().kind);
      EXPECT_EQ(streamed.error().reason, whole.error().reason);
      EXPECT_EQ(streamed.error().file, whole.error().file);
      continue;
    }
    EXPECT_EQ(passOver(*streamed, false), passOver(*whole, false)) << window;
    EXPECT_EQ(streamed->outcome().file, file);
  }
}

Bytes bytesOf(std::string_view text) {
  return Bytes(reinterpret_cast<const std::byte*>(text.data()),
               reinterpret_cast<const std::byte*>(text.data()) + text.size());
}

// HeaderAlone passes its length of 6 explicitly, because its last byte is zero and would otherwise
// end the string one byte early.
INSTANTIATE_TEST_SUITE_P(Cases, AStreamedOpen,
                         ::testing::Values(OpenCase{"Missing", std::nullopt}, OpenCase{"Empty", Bytes{}},
                                           OpenCase{"InsideItsHeader", bytesOf("mbdb")},
                                           OpenCase{"OfAnotherKind", bytesOf("SQLite format 3")},
                                           OpenCase{"HeaderAlone", bytesOf(std::string_view("mbdb\x05\x00", 6))},
                                           OpenCase{"Catalogue", mixedCatalogue().bytes()}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace fotolode
