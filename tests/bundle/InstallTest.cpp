/*
 * Installs and packages the finished build with the real cmake and cpack, run as child processes,
 * and checks what lands on disk. Each of the two fixtures does its slow step once per suite in
 * SetUpTestSuite, keeps the result in static pointers, and has SetUp stop a test early when that
 * step failed. The tests then read the shared prefix or package without writing to it, so their
 * order does not matter. Both suites compare against the same list of installed files. A missing
 * desktop-file-validate or dpkg-deb leads to a skip, not a failure.
 */
#include <algorithm>
#include <map>
#include <sstream>
#include <string_view>

#include <unistd.h>

#include <gtest/gtest.h>
#include <QImage>
#include <QString>

#include "BundleBuilder.h"
#include "ChildProcess.h"
#include "TemporaryFolder.h"
#include "bundle/ApplicationBundle.h"

namespace fotolode::bundle_tests {
namespace {

namespace fs = std::filesystem;

// Asks the shell, whose `command -v` exits with 0 when the name resolves to something it can run.
// The name is pasted into the command unquoted, so pass a plain program name.
bool haveProgram(const char* name) {
  FinishedRun run = runToEnd({"/bin/sh", "-c", std::string("command -v ") + name});
  return run.status == 0;
}

// What installing lays out beneath its prefix, the same for `cmake --install` and the package.
const std::vector<std::string> kInstalledFiles{
    "bin/fotolode",
    "bin/fotolode-desktop",
    "lib/fotolode/Fotolode.app/Contents/Info.plist",
    "lib/fotolode/Fotolode.app/Contents/MacOS/Fotolode",
    "lib/fotolode/Fotolode.app/Contents/Resources/Source-List-Icon.png",
    "lib/fotolode/Fotolode.app/Contents/Resources/Fotolode.png",
    "lib/fotolode/Fotolode.app/Contents/Resources/fotolode-help.html",
    "lib/fotolode/Fotolode.app/Contents/Frameworks/Updater.framework/Resources/relaunch",
    "share/applications/fotolode.desktop",
    "share/icons/hicolor/48x48/apps/fotolode.png",
    "share/icons/hicolor/256x256/apps/fotolode.png",
    "share/doc/fotolode/copyright",
    "share/doc/fotolode/README.md",
    "share/doc/fotolode/fotolode-help.html",
};

// One install of the build into a prefix of the suite's own, shared by its tests.
class AnInstall : public ::testing::Test {
 protected:
  // Nothing is asserted here: the run is stored whole, and SetUp reports a failed install with its
  // output in each test that depends on it.
  static void SetUpTestSuite() {
    prefixHolder_ = new fixtures::TemporaryFolder();
    // --prefix overrides the prefix the build was configured with, so the files go into the
    // temporary folder.
    installRun_ = new FinishedRun(runToEnd(
        {FOTOLODE_CMAKE_COMMAND, "--install", FOTOLODE_BUILD_DIR, "--prefix", prefixHolder_->path().string()}));
  }
  static void TearDownTestSuite() {
    delete installRun_;
    delete prefixHolder_;
  }
  static fs::path prefix() { return prefixHolder_->path(); }

  // A fatal failure in SetUp keeps the test's body from running, so the bodies can take a finished
  // install for granted.
  void SetUp() override { ASSERT_EQ(installRun_->status, 0) << installRun_->output; }

  static fixtures::TemporaryFolder* prefixHolder_;
  static FinishedRun* installRun_;
};
// Static members need a definition outside the class; they stay null until SetUpTestSuite fills
// them.
fixtures::TemporaryFolder* AnInstall::prefixHolder_ = nullptr;
FinishedRun* AnInstall::installRun_ = nullptr;

TEST_F(AnInstall, LaysOutTheBundleTheLauncherTheToolTheDesktopEntryAndTheIcons) {
  for (const std::string& file : kInstalledFiles) {
    fs::path installed = prefix() / file;
    EXPECT_TRUE(fs::exists(installed)) << file;
    // These four are the ones that get started as programs. access() follows links, so for
    // bin/fotolode-desktop it is the bundle's executable that is tested.
    if (file.starts_with("bin/") || file.ends_with("MacOS/Fotolode") || file.ends_with("/relaunch")) {
      EXPECT_EQ(::access(installed.c_str(), X_OK), 0) << file;
    }
  }
}

TEST_F(AnInstall, PutsEachFileInPlaceOnce) {
  // cmake --install names each file a rule places, so a file that two rules place is named twice.
  std::map<std::string, int> placed;
  std::istringstream lines(installRun_->output);
  for (std::string line; std::getline(lines, line);) {
    for (std::string_view said : {"-- Installing: ", "-- Up-to-date: "}) {
      // What follows the prefix is the path: "-- Installing: /p/bin/fotolode" counts one for
      // "/p/bin/fotolode".
      if (line.starts_with(said)) ++placed[line.substr(said.size())];
    }
  }
  // Guards the loop below, which would pass on an empty map if cmake's wording stopped matching.
  // It is a lower bound because cmake may also name folders it makes.
  EXPECT_GE(placed.size(), kInstalledFiles.size()) << installRun_->output;
  for (const auto& [file, times] : placed) EXPECT_EQ(times, 1) << file;
}

TEST_F(AnInstall, GivesABundleNamedFotolodeWithItsExecutable) {
  auto bundle = ApplicationBundle::at(prefix() / "lib" / "fotolode" / "Fotolode.app");
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->name(), "Fotolode");
  ASSERT_TRUE(bundle->executablePath());
  // Paths compare by their elements without touching the disk, so the bundle has to answer in
  // terms of the prefix it was given, not a resolved form of it.
  EXPECT_EQ(*bundle->executablePath(), prefix() / "lib/fotolode/Fotolode.app/Contents/MacOS/Fotolode");
}

TEST_F(AnInstall, LinksTheLauncherRelativelySoTheTreeCanMove) {
  fs::path launcher = prefix() / "bin" / "fotolode-desktop";
  ASSERT_TRUE(fs::is_symlink(launcher));
  EXPECT_TRUE(fs::read_symlink(launcher).is_relative());
  // Both sides are resolved, since the temporary folder may itself be reached through a link.
  EXPECT_EQ(fs::canonical(launcher), fs::canonical(prefix() / "lib/fotolode/Fotolode.app/Contents/MacOS/Fotolode"));
  // The program behind the link finds its bundle from its own file.
  EXPECT_TRUE(ApplicationBundle::containing(fs::canonical(launcher)));
}

TEST_F(AnInstall, HasADesktopEntryThatValidates) {
  if (!haveProgram("desktop-file-validate")) GTEST_SKIP() << "desktop-file-validate (desktop-file-utils) is missing";
  FinishedRun run = runToEnd({"desktop-file-validate", (prefix() / "share/applications/fotolode.desktop").string()});
  EXPECT_EQ(run.status, 0) << run.output;
  // The validator can print hints and still exit with 0, so the status alone would let them
  // through.
  EXPECT_EQ(run.output, "") << "not even a hint";
  std::string entry = readText(prefix() / "share/applications/fotolode.desktop");
  // The newlines on both sides make this a match of the whole line: an absolute path, which would
  // tie the entry to one prefix, or an added argument would fail.
  EXPECT_NE(entry.find("\nExec=fotolode-desktop\n"), std::string::npos);
  EXPECT_NE(entry.find("\nIcon=fotolode\n"), std::string::npos);
}

TEST_F(AnInstall, HasIconsOfTheSizesTheirFoldersSay) {
  for (int size : {48, 256}) {
    std::string file =
        "share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/fotolode.png";
    QImage icon(QString::fromStdString((prefix() / file).string()), "PNG");
    // Fatal, because the size and pixel checks below mean nothing on an image that did not load.
    ASSERT_FALSE(icon.isNull()) << file;
    EXPECT_EQ(icon.width(), size);
    EXPECT_EQ(icon.height(), size);
    EXPECT_TRUE(icon.hasAlphaChannel());
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << "transparent corners";
    // The centre, (24, 24) in the small icon and (128, 128) in the large one, has to be fully
    // opaque.
    EXPECT_EQ(qAlpha(icon.pixel(size / 2, size / 2)), 255);
  }
}

// Debian's place for a package's licence, in its machine-readable form, and the help page beside it.
TEST_F(AnInstall, StatesTheLicenceWhereDebianLooksForIt) {
  const std::string copyright = readText(prefix() / "share/doc/fotolode/copyright");
  // rfind with position 0 can match at the very start and nowhere else, so this reads as "starts
  // with".
  EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0), 0u);
  EXPECT_NE(copyright.find("\nLicense: GPL-3.0-or-later\n"), std::string::npos);
  const std::string help = readText(prefix() / "share/doc/fotolode/fotolode-help.html");
  EXPECT_EQ(help, readText(prefix() / "lib/fotolode/Fotolode.app/Contents/Resources/fotolode-help.html"));
  EXPECT_NE(help.find("GPL-3.0-or-later"), std::string::npos);
}

TEST_F(AnInstall, RunsTheCommandLineTool) {
  FinishedRun run = runToEnd({(prefix() / "bin" / "fotolode").string(), "--help"});
  EXPECT_EQ(run.status, 0) << run.output;
}

// The Debian package, built by cpack from the same install rules.
class ADebianPackage : public ::testing::Test {
 protected:
  // Runs cpack even where dpkg-deb is missing; SetUp decides afterwards whether the tests can go
  // on. package_ stays null when no package came out.
  static void SetUpTestSuite() {
    outputHolder_ = new fixtures::TemporaryFolder();
    packRun_ = new FinishedRun(
        runToEnd({FOTOLODE_CPACK_COMMAND, "-G", "DEB", "--config",
                  std::string(FOTOLODE_BUILD_DIR) + "/CPackConfig.cmake", "-B", outputHolder_->path().string()}));
    // cpack may leave its working folder beside the package, so the entry is picked by its
    // extension.
    for (const auto& entry : fs::directory_iterator(outputHolder_->path())) {
      if (entry.path().extension() == ".deb") package_ = new fs::path(entry.path());
    }
  }
  static void TearDownTestSuite() {
    delete package_;
    delete packRun_;
    delete outputHolder_;
  }
  void SetUp() override {
    // The skip comes before the checks on cpack, as every test here reads the package through
    // dpkg-deb.
    if (!haveProgram("dpkg-deb")) GTEST_SKIP() << "dpkg-deb is missing";
    ASSERT_EQ(packRun_->status, 0) << packRun_->output;
    // The tests and field() dereference package_ without looking, and rely on this check.
    ASSERT_NE(package_, nullptr) << packRun_->output;
  }
  // Reads one control field. Asked for a single name, dpkg-deb prints the value without the name;
  // the closing newlines are dropped so that it compares exactly, and no output gives "".
  static std::string field(const std::string& name) {
    FinishedRun run = runToEnd({"dpkg-deb", "-f", package_->string(), name});
    std::string value = run.output;
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }

  static fixtures::TemporaryFolder* outputHolder_;
  static FinishedRun* packRun_;
  static fs::path* package_;
};
fixtures::TemporaryFolder* ADebianPackage::outputHolder_ = nullptr;
FinishedRun* ADebianPackage::packRun_ = nullptr;
fs::path* ADebianPackage::package_ = nullptr;

TEST_F(ADebianPackage, HoldsTheInstalledFilesUnderUsrAndNothingElse) {
  FinishedRun listing = runToEnd({"dpkg-deb", "-c", package_->string()});
  ASSERT_EQ(listing.status, 0) << listing.output;
  std::vector<std::string> paths;
  std::istringstream lines(listing.output);
  for (std::string line; std::getline(lines, line);) {
    // "mode owner size date time ./path" and, for a link, " -> target".
    std::size_t start = line.find(" ./");
    ASSERT_NE(start, std::string::npos) << line;
    // Skips the space that was matched, so "-rwxr-xr-x ... ./usr/bin/fotolode" gives
    // "./usr/bin/fotolode".
    std::string path = line.substr(start + 1);
    if (std::size_t arrow = path.find(" -> "); arrow != std::string::npos) {
      // The launcher is the one link expected. Its target is relative to usr/bin, hence the single
      // step up.
      EXPECT_EQ(path.substr(arrow + 4), "../lib/fotolode/Fotolode.app/Contents/MacOS/Fotolode") << line;
      path = path.substr(0, arrow);
    }
    EXPECT_TRUE(path == "./" || path == "./usr/" || path.starts_with("./usr/")) << line;
    // Links are listed with every permission set, which says nothing about their target. For the
    // rest, character 0 is the type and 1 to 9 are three groups of rwx, so 8 is the write bit for
    // others.
    if (line[0] != 'l') {
      EXPECT_NE(line[8], 'w') << "writable by others: " << line;
    }
    paths.push_back(path);
  }
  for (const std::string& file : kInstalledFiles) {
    // Tests for presence, since the listing names the folders as well as the files.
    EXPECT_NE(std::find(paths.begin(), paths.end(), "./usr/" + file), paths.end()) << file;
  }
}

TEST_F(ADebianPackage, DeclaresItsNameVersionAndTheLibrariesItNeeds) {
  EXPECT_EQ(field("Package"), "fotolode");
  EXPECT_EQ(field("Version"), FOTOLODE_VERSION);
  EXPECT_EQ(field("Section"), "graphics");
  EXPECT_FALSE(field("Maintainer").empty());
  EXPECT_FALSE(field("Description").empty());
  FinishedRun architecture = runToEnd({"dpkg", "--print-architecture"});
  // dpkg ends its answer with a newline and field() has dropped its own, so one is put back.
  EXPECT_EQ(field("Architecture") + "\n", architecture.output);
  std::string depends = field("Depends");
  for (const char* library :
       {"libqt6widgets6", "libqt6gui6", "libqt6core6", "libplist", "libicu", "libsqlite3", "libssl", "libc6"}) {
    // Matches part of a name, because several of these packages carry a version in theirs.
    EXPECT_NE(depends.find(library), std::string::npos) << library << " in " << depends;
  }
}

}  // namespace
}  // namespace fotolode::bundle_tests
