/*
 * Runs the export writer against temporary folders, through a file-system layer that can offer
 * less than usual and that reports its calls by name to a hook. A hook that returns 0 lets the
 * call go ahead and an error number makes it fail, so tests can record the order of calls, widen
 * races, kill the process or inject an error at a chosen step. The checks then look at what the
 * destination holds: its names, hidden ones included, and their bytes. The parameterised tests
 * repeat this for several sets of limits, because the call that gives a file its final name
 * depends on them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>
#include <vector>

#include <unistd.h>

#include "ChildProcess.h"
#include "FolderSnapshot.h"
#include "LimitedFileSystem.h"
#include "TemporaryFolder.h"
#include "items/ExportWriter.h"
#include "platform/ReadOnlyFile.h"

namespace fotolode {
namespace {

using fixtures::ChildProcess;
using fixtures::LimitedFileSystem;
using fixtures::TemporaryFolder;

using fixtures::namesIn;

// The result is dereferenced unchecked, so the file has to exist and be readable.
Bytes contentsOf(const std::filesystem::path& file) {
  return ReadOnlyFile::readAll(file)->bytes;
}

// Bytes that differ from chunk to chunk, so a chunk copied twice or skipped shows.
Bytes patterned(std::size_t size, int seed) {
  Bytes bytes(size);
  // The product i * 31 alone repeats every 256 bytes; i / 4096 shifts the pattern by one for each
  // 4096-byte block. With seed 0, byte 0 is 0 and byte 4096 is (126976 + 1) & 0xff = 1.
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<std::byte>((i * 31 + i / 4096 + static_cast<std::size_t>(seed)) & 0xff);
  return bytes;
}

// Replaces a file already at the path. The stream is a temporary, so it is flushed and closed by
// the end of the statement and a reader can open the file at once.
void writeFile(const std::filesystem::path& path, ByteView bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Passes isTemporaryName() although a test creates it, so it stands for a user's file that cannot
// be told from a temporary by its name.
const std::string kOurTemporaryLookalike = std::string(ExportWriter::kTemporaryPrefix) + std::string(32, 'a');

// Test names may hold only letters, digits and underscores, hence the replaced dashes.
std::string limitsName(const ::testing::TestParamInfo<LimitedFileSystem::Limits>& info) {
  std::string name = info.param.name;
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

// The same writer over file systems that offer less and less.
class AnExportWriter : public ::testing::TestWithParam<LimitedFileSystem::Limits> {
 protected:
  // Members are built in the order of their declaration, so fileSystem_ has to stay above writer_,
  // which is given it. The two stay connected: hooks set on fileSystem_ later still see the
  // writer's calls.
  AnExportWriter() : fileSystem_(GetParam()), writer_(fileSystem_) {}

  // A photo's file in the backup, for the copy in pieces.
  ReadOnlyFile sourceFile(ByteView bytes) {
    // The path is the same on each call, so a second call overwrites the file an earlier result
    // was opened on. Use one source at a time.
    writeFile(source_.path() / "photo", bytes);
    return std::move(ReadOnlyFile::open(source_.path() / "photo")).value();
  }

  TemporaryFolder source_;
  TemporaryFolder destination_;
  LimitedFileSystem fileSystem_;
  ExportWriter writer_;
};

TEST_P(AnExportWriter, WritesTheExactBytesUnderTheFirstFreeNameAndLeavesNothingElse) {
  Bytes small = patterned(1000, 1);
  // Over three chunks, the last one short.
  Bytes large = patterned(3 * ExportWriter::kCopyChunk + 17, 2);
  TimePoint taken = TimePoint(std::chrono::seconds(1'300'000'000));
  // Occupies the first number, so the second export has to pass over both "beach.JPG" and "beach
  // 1.JPG" and end at 2.
  writeFile(destination_.path() / "beach 1.JPG", toBytes("someone else's"));

  // One write is given bytes in memory, the next an open file to copy in pieces; both have to
  // follow the same naming rule.
  EXPECT_EQ(*writer_.write(destination_.path(), "beach.JPG", small, taken), "beach.JPG");
  EXPECT_EQ(*writer_.write(destination_.path(), "beach.JPG", sourceFile(large), taken), "beach 2.JPG");

  // A leftover temporary would show up as an extra name here. The numbered names come first
  // because a space sorts before a dot.
  EXPECT_EQ(namesIn(destination_.path()), (std::vector<std::string>{"beach 1.JPG", "beach 2.JPG", "beach.JPG"}));
  EXPECT_EQ(contentsOf(destination_.path() / "beach.JPG"), small);
  EXPECT_EQ(contentsOf(destination_.path() / "beach 2.JPG"), large);
  EXPECT_EQ(asText(contentsOf(destination_.path() / "beach 1.JPG")), "someone else's");
  EXPECT_EQ(ReadOnlyFile::readAll(destination_.path() / "beach 2.JPG")->modificationTime, taken);
}

TEST_P(AnExportWriter, GivesANameOnlyToBytesThatAreOnTheDisk) {
  std::vector<std::string> calls;
  fileSystem_.setHook([&](const std::string& call) {
    calls.push_back(call);
    // The hook runs before the call it is told about, so at this moment the bytes are written but
    // not yet flushed, and the final name must not exist.
    if (call == "syncData") {
      EXPECT_FALSE(std::filesystem::exists(destination_.path() / "beach.JPG"));
    }
    return 0;
  });
  ASSERT_TRUE(writer_.write(destination_.path(), "beach.JPG", sourceFile(patterned(5000, 3)), std::nullopt));
  auto synced = std::find(calls.begin(), calls.end(), "syncData");
  // Which of these four calls gives the name depends on the limits under test, so the first of any
  // of them counts.
  auto named = std::find_if(calls.begin(), calls.end(), [](const std::string& call) {
    return call == "nameUnnamed" || call == "link" || call == "renameNoReplace" || call == "rename";
  });
  // Both have to be found before they are compared: if no naming call was seen, named would be
  // end() and the order check below would pass without proving anything.
  ASSERT_NE(synced, calls.end());
  ASSERT_NE(named, calls.end());
  EXPECT_LT(synced, named);
  // The folder is synced once per batch, not per photo.
  EXPECT_EQ(fileSystem_.calls("syncFolder"), 0);
  // A false result means success here, as the result carries an error if there is one.
  EXPECT_FALSE(writer_.syncFolder(destination_.path()));
  EXPECT_EQ(fileSystem_.calls("syncFolder"), 1);
}

TEST_P(AnExportWriter, LeavesFilesThatLookLikeTemporariesAlone) {
  // The first two have the prefix but not the 32 hex digits; the last matches the full pattern, so
  // a writer that cleaned up by name would delete it.
  const std::vector<std::string> lookalikes{".fotolode-partial-999999999-0", ".fotolode-partial-1-2-3.JPG",
                                            kOurTemporaryLookalike};
  for (const std::string& name : lookalikes) writeFile(destination_.path() / name, toBytes("the user's"));
  ASSERT_TRUE(writer_.write(destination_.path(), "beach.JPG", toBytes("photo"), std::nullopt));
  // The wanted name is itself a lookalike and is taken, so the photo has to get a numbered name
  // instead of replacing the user's file.
  ASSERT_TRUE(writer_.write(destination_.path(), ".fotolode-partial-999999999-0", toBytes("photo"), std::nullopt));
  for (const std::string& name : lookalikes) EXPECT_EQ(asText(contentsOf(destination_.path() / name)), "the user's");
  // Three lookalikes and two photos make five files: no temporary stays behind and nothing was
  // merged.
  EXPECT_EQ(namesIn(destination_.path()).size(), lookalikes.size() + 2);
}

TEST_P(AnExportWriter, GivesEachOfManyWritersOfOneNameANameOfItsOwn) {
  // Widens the gap between finding a name free and taking it.
  fileSystem_.setHook([](const std::string& call) {
    if (call == "rename" || call == "renameNoReplace" || call == "link")
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    return 0;
  });
  constexpr int kWriters = 16;
  std::vector<Bytes> photos;
  for (int i = 0; i < kWriters; ++i) photos.push_back(patterned(2000, i));
  std::vector<std::thread> writers;
  std::atomic<int> failures{0};
  for (int i = 0; i < kWriters; ++i) {
    writers.emplace_back([&, i] {
      // Only counts failures, in an atomic because several threads may add to it; the check waits
      // until all threads are joined.
      if (!writer_.write(destination_.path(), "IMG_0001.JPG", photos[static_cast<std::size_t>(i)], std::nullopt))
        ++failures;
    });
  }
  for (auto& writer : writers) writer.join();
  EXPECT_EQ(failures, 0);
  std::vector<std::string> names = namesIn(destination_.path());
  ASSERT_EQ(names.size(), static_cast<std::size_t>(kWriters));
  std::vector<Bytes> written;
  for (const std::string& name : names) written.push_back(contentsOf(destination_.path() / name));
  // The seeds differ, so no two photos are equal. Sixteen files in which all sixteen photos are
  // found means one file for each, none overwritten or mixed.
  for (const Bytes& photo : photos) EXPECT_NE(std::find(written.begin(), written.end(), photo), written.end());
}

// The process is killed at each step of a write in turn; whatever the step, no final name holds a
// photo that is not whole: there is either the whole photo or only a temporary.
TEST_P(AnExportWriter, KilledAtAnyStepLeavesNoPartialPhotoUnderAFinalName) {
  const Bytes photo = patterned(3 * ExportWriter::kCopyChunk, 4);
  for (const char* step : {"copyRange", "syncData", "nameUnnamed", "link", "renameNoReplace", "rename"}) {
    // A new folder for each step keeps what one killed child left from being counted in the next
    // round.
    TemporaryFolder folder;
    ReadOnlyFile file = sourceFile(photo);
    // The child works on its own copy of memory, so the hook it sets does not reach the parent's
    // fileSystem_ and is gone with the child.
    ChildProcess child = ChildProcess::fork([&] {
      // Counts the chunk copies. The photo is three chunks long, so dying before the second copy
      // leaves a file with one chunk in it. SIGKILL cannot be caught, so no destructor gets to
      // tidy up.
      int seen = 0;
      fileSystem_.setHook([&](const std::string& call) {
        // Mid-copy for the copy, at once for the others.
        if (call == step && (call != "copyRange" || ++seen == 2)) ::kill(::getpid(), SIGKILL);
        return 0;
      });
      bool written = static_cast<bool>(writer_.write(folder.path(), "beach.JPG", file, std::nullopt));
      // Reached when the step was never called under these limits, for example a kind of naming
      // the writer did not need. The child then reports success as exit status 0.
      return written ? 0 : 1;
    });
    const ChildProcess::Ending ending = child.wait();
    // Holds for killed and finished children alike: a file is either the complete photo or
    // recognisable as a temporary.
    for (const std::string& name : namesIn(folder.path())) {
      if (name == "beach.JPG") EXPECT_EQ(contentsOf(folder.path() / name), photo) << step;
      else EXPECT_TRUE(ExportWriter::isTemporaryName(name)) << step << ": " << name;
    }
    if (ending.signal) {
      std::vector<std::string> names = namesIn(folder.path());
      // Killed before the name was given: the final name is not there at all.
      if (std::string(step) == "copyRange" || std::string(step) == "syncData") {
        EXPECT_EQ(std::count(names.begin(), names.end(), "beach.JPG"), 0) << step;
      }
    } else {
      EXPECT_EQ(ending.exitStatus, 0) << step;
    }
  }
}

// Five tests times five sets of limits gives 25 runs. A new way of naming or copying files needs a
// set of limits here that leads to it.
INSTANTIATE_TEST_SUITE_P(FileSystems, AnExportWriter,
                         ::testing::Values(LimitedFileSystem::Limits{}, LimitedFileSystem::withoutUnnamedFiles(),
                                           LimitedFileSystem::withoutLinks(), LimitedFileSystem::withoutKernelCopy(),
                                           LimitedFileSystem::exfatThroughFuse()),
                         limitsName);

// One injected failure: the hook answers the named call with error, and kind is how the writer has
// to classify it. The name becomes part of the test's name, so it must be unique and free of
// dashes and spaces.
struct FailureCase {
  const char* name;
  LimitedFileSystem::Limits limits;
  const char* call;
  int error;
  ExportFailure kind;
};

class AFailingExportWrite : public ::testing::TestWithParam<FailureCase> {};

TEST_P(AFailingExportWrite, SaysWhyWithTheSystemsErrorNumberAndLeavesNothing) {
  const FailureCase& c = GetParam();
  TemporaryFolder source;
  TemporaryFolder destination;
  writeFile(source.path() / "photo", patterned(2 * ExportWriter::kCopyChunk, 5));
  LimitedFileSystem fileSystem(c.limits);
  // Fails each call of that name, not just the first, so a retry of the same call cannot succeed.
  fileSystem.setHook([&](const std::string& call) { return call == c.call ? c.error : 0; });
  auto written =
      ExportWriter(fileSystem)
          .write(destination.path(), "beach.JPG", *ReadOnlyFile::open(source.path() / "photo"), std::nullopt);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind, c.kind);
  EXPECT_EQ(written.error().error, c.error);
  // Also rules out a leftover temporary, since namesIn() lists hidden files too.
  EXPECT_TRUE(namesIn(destination.path()).empty());
}

// The limits are chosen so that the writer reaches the call: unnamed files for createUnnamed and
// nameUnnamed, the exFAT set for createExclusive and rename. If the call were not made, the write
// would succeed and the test would fail. EROFS and EACCES count as not writable, ENOSPC and EDQUOT
// as no space, EIO as an input or output error.
INSTANTIATE_TEST_SUITE_P(
    Steps, AFailingExportWrite,
    ::testing::Values(FailureCase{"ReadOnlyFileSystem", {}, "createUnnamed", EROFS, ExportFailure::NotWritable},
                      FailureCase{"DiskFullMidCopy", {}, "copyRange", ENOSPC, ExportFailure::NoSpace},
                      FailureCase{"QuotaOnATemporary", LimitedFileSystem::exfatThroughFuse(), "createExclusive", EDQUOT,
                                  ExportFailure::NoSpace},
                      FailureCase{"FlushFails", {}, "syncData", EIO, ExportFailure::Io},
                      FailureCase{"NamingRefused", {}, "nameUnnamed", EACCES, ExportFailure::NotWritable},
                      FailureCase{"RenameFails", LimitedFileSystem::exfatThroughFuse(), "rename", EIO,
                                  ExportFailure::Io}),
    [](const ::testing::TestParamInfo<FailureCase>& row) { return std::string(row.param.name); });

// A missing folder has a kind of its own, apart from one that refuses writes, and keeps the
// system's number.
TEST(AnExportWriterWithoutAFolder, SaysTheFolderIsMissing) {
  TemporaryFolder root;
  auto written = ExportWriter().write(root.path() / "missing", "a.JPG", toBytes("x"), std::nullopt);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind, ExportFailure::NoFolder);
  EXPECT_EQ(written.error().error, ENOENT);
}

struct NumberedCase {
  const char* fileName;
  const char* numbered;
};

TEST(ANumberedName, PutsTheNumberBeforeTheExtensionOrAtTheEnd) {
  // The last dot decides: "archive.tar.png" splits into "archive.tar" and ".png". A dot at the
  // very start begins no extension, so ".hidden" gets its number at the end.
  const NumberedCase cases[] = {{"beach.JPG", "beach 7.JPG"},
                                {"archive.tar.png", "archive.tar 7.png"},
                                {"IMG", "IMG 7"},
                                {".hidden", ".hidden 7"}};
  for (const NumberedCase& c : cases) EXPECT_EQ(ExportWriter::numberedName(c.fileName, 7), c.numbered) << c.fileName;
}

TEST(ATemporaryName, IsOnlyOursWithThePrefixAndThirtyTwoHexDigits) {
  // The match is exact: 33 digits are one too many, and 'g' is not a hex digit.
  EXPECT_TRUE(ExportWriter::isTemporaryName(kOurTemporaryLookalike));
  EXPECT_FALSE(ExportWriter::isTemporaryName(".fotolode-partial-123-0"));
  EXPECT_FALSE(ExportWriter::isTemporaryName(kOurTemporaryLookalike + "0"));
  EXPECT_FALSE(ExportWriter::isTemporaryName(std::string(ExportWriter::kTemporaryPrefix) + std::string(32, 'g')));
}

}  // namespace
}  // namespace fotolode
