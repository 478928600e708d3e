/*
 * Checks that libheif is loaded only when a HEIC has to be decoded, and what opening it yields.
 * Command lines run in a separate probe process against a small backup holding one photo, and the
 * probe's standard output carries its verdict. The other tests call HeifLibrary directly in this
 * process: the check of a file's first bytes, the opening of a library by name, and the shared
 * table of functions.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BackupFixture.h"
#include "ChildProcess.h"
#include "LegacyLayoutWriter.h"
#include "SampleCaptureTimes.h"
#include "SampleImages.h"
#include "TemporaryFolder.h"
#include "platform/HeifLibrary.h"
#include "platform/ReadOnlyFile.h"

namespace fotolode::cli {
namespace {

using fixtures::BackupFixture;
using fixtures::TemporaryFolder;
using fixtures::utcDate;

enum class Photo { Jpeg, Heic };

struct Case {
  const char* name;
  Photo photo;
  std::vector<std::string> arguments;  // "BACKUP" and "DESTINATION" stand for the test's folders
  // Whether libheif is expected to be loaded when the run ends.
  bool loads;
  const char* written;  // the file the export leaves, or null
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// A run of the tool that never meets a HEIC leaves libheif unloaded; the first HEIC decode loads it.
class ACommandLineRun : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    Bytes photo;
    std::string name;
    if (GetParam().photo == Photo::Heic) {
      auto heic = fixtures::sampleHeic(64, 48, 7);
      // GTEST_SKIP returns from SetUp and keeps the test body from running, so backup_ may stay
      // empty here. The JPEG rows need no encoder and run everywhere.
      if (!heic) GTEST_SKIP() << "no HEVC encoder to make a HEIC with";
      photo = *heic;
      name = "IMG_0001.HEIC";
    } else {
      photo = fixtures::sampleJpeg(32, 24, 1);
      name = "IMG_0001.JPG";
    }
    BackupFixture backup(root_.path() / "backup");
    backup.info(fixtures::infoPlist("Old iPhone", "3.1.3", utcDate(2010, 6, 1)));
    fixtures::LegacyLayoutWriter layout(backup);
    layout.mediaFile(fixtures::legacyFileKey("photo"), "MediaDomain", "Media/DCIM/100APPLE/" + name,
                     utcDate(2010, 5, 3, 10, 0), photo);
    layout.writeManifest(fixtures::LegacyManifestOptions());
    // The fixture object ends with SetUp, but the files stay in root_, so the path is all that has
    // to be kept.
    backup_ = backup.path();
  }

  struct Outcome {
    int status;
    // The probe's standard output, which holds only the verdict on libheif: the probe collects the
    // command's own output and does not print it.
    std::string said;
    std::string errors;
  };

  // Swaps the placeholder words for real paths here because the table's rows are built before the
  // test's temporary folders exist. Other arguments pass through unchanged.
  Outcome runProbe(const std::vector<std::string>& arguments) {
    TemporaryFolder streams;
    fixtures::ChildProcess::Options options;
    options.arguments = {FOTOLODE_HEIF_PROBE_PATH};
    for (const std::string& argument : arguments) {
      if (argument == "BACKUP") {
        options.arguments.push_back(backup_.string());
      } else if (argument == "DESTINATION") {
        options.arguments.push_back(destination_.path().string());
      } else {
        options.arguments.push_back(argument);
      }
    }
    options.output = streams.path() / "out";
    options.errors = streams.path() / "err";
    fixtures::ChildProcess probe = fixtures::ChildProcess::start(options);
    // A probe that ends without an exit status, as one stopped by a signal does, counts as -1 and
    // so fails the check for 0.
    const int status = probe.wait().exitStatus.value_or(-1);
    // Read only after wait(), when the output is complete, and before streams goes out of scope.
    return {status, fixtures::readText(streams.path() / "out"), fixtures::readText(streams.path() / "err")};
  }

  TemporaryFolder root_;
  TemporaryFolder destination_;
  std::filesystem::path backup_;
};

TEST_P(ACommandLineRun, LoadsLibheifOnlyForAHeicItDecodes) {
  const Case& c = GetParam();
  Outcome outcome = runProbe(c.arguments);
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  // The whole line is compared, so the probe's third answer, "loaded at start", fails every row.
  EXPECT_EQ(outcome.said, c.loads ? "loaded\n" : "not loaded\n");
  if (c.written) {
    auto written = ReadOnlyFile::readAll(destination_.path() / c.written);
    ASSERT_TRUE(written) << outcome.errors;
    // A JPEG's start of image, whether it was one all along or made from the HEIC.
    ASSERT_GE(written->bytes.size(), 2u);
    EXPECT_EQ(std::to_integer<unsigned>(written->bytes[0]), 0xFFu);
    EXPECT_EQ(std::to_integer<unsigned>(written->bytes[1]), 0xD8u);
  }
}

// Listing a HEIC or copying it as it is needs no decoding, so those rows expect libheif to stay
// unloaded; only the HEIC exported with --compatible loads it. That export also changes the file's
// extension, from IMG_0001.HEIC to IMG_0001.JPG.
INSTANTIATE_TEST_SUITE_P(
    Commands, ACommandLineRun,
    ::testing::Values(Case{"Version", Photo::Jpeg, {"--version"}, false, nullptr},
                      Case{"ListingJpegs", Photo::Jpeg, {"photos", "BACKUP", "--json"}, false, nullptr},
                      Case{"ListingHeics", Photo::Heic, {"photos", "BACKUP", "--json"}, false, nullptr},
                      Case{"ExportingAJpeg", Photo::Jpeg, {"export", "BACKUP", "DESTINATION"}, false, "IMG_0001.JPG"},
                      Case{"ExportingAJpegCompatibly",
                           Photo::Jpeg,
                           {"export", "BACKUP", "DESTINATION", "--compatible"},
                           false,
                           "IMG_0001.JPG"},
                      Case{"ExportingAHeicAsItIs", Photo::Heic, {"export", "BACKUP", "DESTINATION"}, false, nullptr},
                      Case{"ExportingAHeicAsAJpeg",
                           Photo::Heic,
                           {"export", "BACKUP", "DESTINATION", "--compatible"},
                           true,
                           "IMG_0001.JPG"}),
    [](const ::testing::TestParamInfo<Case>& row) { return std::string(row.param.name); });

struct Start {
  const char* name;
  std::string bytes;
  bool fileType;
};

void PrintTo(const Start& s, std::ostream* os) {
  *os << s.name;
}

// Only bytes with a file type box are handed to libheif, and only they load it.
class TheStartOfAFile : public ::testing::TestWithParam<Start> {};

TEST_P(TheStartOfAFile, IsTakenForAHeifOnlyWithAFileTypeBox) {
  const Start& s = GetParam();
  EXPECT_EQ(
      heif::HeifLibrary::beginsWithFileType(reinterpret_cast<const unsigned char*>(s.bytes.data()), s.bytes.size()),
      s.fileType);
}

// The lengths are given because the bytes contain zeros: without them each string starting with \0
// would come out empty. The literals are split before "ftyp" because f is a hex digit and would be
// read as part of \x18; "moov" needs no split. Eight bytes, a box's size and type, are enough to
// recognise it, and seven are not.
INSTANTIATE_TEST_SUITE_P(Starts, TheStartOfAFile,
                         ::testing::Values(Start{"Heic",
                                                 std::string("\0\0\0\x18"
                                                             "ftypheic",
                                                             12),
                                                 true},
                                           Start{"BoxHeaderOnly",
                                                 std::string("\0\0\0\x18"
                                                             "ftyp",
                                                             8),
                                                 true},
                                           Start{"TooShort",
                                                 std::string("\0\0\0\x18"
                                                             "fty",
                                                             7),
                                                 false},
                                           Start{"Empty", std::string(), false},
                                           Start{"Jpeg", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11), false},
                                           Start{"OtherBoxFirst", std::string("\0\0\0\x18moovheic", 12), false}),
                         [](const ::testing::TestParamInfo<Start>& row) { return std::string(row.param.name); });

struct Library {
  const char* name;
  const char* soname;
  bool gives;
  // The Libheif row leaves this empty and so asks for no particular wording.
  const char* failure;  // words the failure contains
};

void PrintTo(const Library& l, std::ostream* os) {
  *os << l.name;
}

// A library that is missing, or is not libheif, gives no calls and says why, never a half table.
class ALibraryOpenedForHeif : public ::testing::TestWithParam<Library> {};

TEST_P(ALibraryOpenedForHeif, GivesEveryCallOrSaysWhyNot) {
  const Library& l = GetParam();
  heif::HeifLibrary::Opened opened = heif::HeifLibrary::open(l.soname);
  EXPECT_EQ(opened.functions.has_value(), l.gives) << opened.failure;
  EXPECT_NE(opened.failure.find(l.failure), std::string::npos) << opened.failure;
  // Calling through the table shows that the pointer found by name really works, not just that it
  // was filled in.
  if (opened.functions) {
    EXPECT_NE(opened.functions->heif_get_version(), nullptr);
  }
}

// NotLibheif names a library that does open but lacks the calls, so the failure must name the
// library and the missing function. Missing names one that cannot be opened at all, and its name
// must appear in the failure.
INSTANTIATE_TEST_SUITE_P(
    Libraries, ALibraryOpenedForHeif,
    ::testing::Values(Library{"Libheif", "libheif.so.1", true, ""},
                      Library{"Missing", "libfotolode-absent.so.1", false, "libfotolode-absent.so.1"},
                      Library{"NotLibheif", "libc.so.6", false, "libc.so.6 has no heif_get_version"}),
    [](const ::testing::TestParamInfo<Library>& row) { return std::string(row.param.name); });

TEST(HeifLibrary, GivesEveryCallOnceLoadedAndThenIsMapped) {
  const heif::HeifLibrary::Functions* libheif = heif::HeifLibrary::functions();
  ASSERT_NE(libheif, nullptr) << "libheif.so.1 is a dependency of the package and of this build";
  // A second call must return the same pointer: the table is shared, not built anew for each
  // caller.
  EXPECT_EQ(heif::HeifLibrary::functions(), libheif);
  // Asked only after functions() has succeeded. Nothing is checked about the state before, since
  // other tests in this process may already have loaded the library.
  EXPECT_TRUE(heif::HeifLibrary::isLoaded());
  EXPECT_NE(libheif->heif_get_version(), nullptr);
}

}  // namespace
}  // namespace fotolode::cli
