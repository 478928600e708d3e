#include <sstream>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <poll.h>

#include <gtest/gtest.h>

#include "BundleBuilder.h"
#include "ChildProcess.h"
#include "TemporaryFolder.h"
#include "platform/FileDescriptor.h"
#include "platform/PropertyListReader.h"

namespace fotolode::bundle_tests {
namespace {

namespace fs = std::filesystem;
using F = PropertyListFormat;

// The ids commonly given to the nobody user and its group; launch uses them when asked to run the
// program unprivileged.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

// How a run of the real program ended.
struct ProgramRun {
  // Stays empty when launch ends the program, so a check for status 0 also fails for a program
  // that went on to the scan.
  std::optional<int> exitStatus;  // when it quit by itself
  bool reachedTheScan = false;    // it went on past the migration and looked for backups
  // Kept after the program is gone, to compare with the process id handed to the relaunch tool.
  pid_t pid = 0;
};

// The built bundle copied into apps/ under a name of the test's choosing and run with a home, a
// temporary directory and settings of the test's own. Its relaunch tool is a script that records
// what it was given, so nothing starts again.
class TheBuiltBundle : public ::testing::Test {
 protected:
  fs::path apps() const { return root_.path() / "apps"; }
  fs::path home() const { return root_.path() / "home"; }
  fs::path temporary() const { return root_.path() / "tmp"; }
  fs::path record() const { return temporary() / "relaunched-with"; }
  fs::path backupRoot() const { return home() / "Library" / "Application Support" / "MobileSync" / "Backup"; }

  // The backup folder has to exist before launch, because an inotify watch can only be put on an
  // existing path.
  void SetUp() override {
    fs::create_directories(apps());
    fs::create_directories(backupRoot());
    fs::create_directories(temporary());
  }

  fs::path copyAs(const std::string& folder, const std::string& name, std::optional<F> format = std::nullopt) {
    fs::path bundle = apps() / folder;
    copyBuiltBundle(bundle);
    // The built list's own format is left alone when it already matches or when the test names
    // none.
    if (format && *format != formatOf(bundle / "Contents" / "Info.plist")) {
      // The same keys in the other format.
      auto list = PropertyListReader::readFile(bundle / "Contents" / "Info.plist");
      writeText(bundle / "Contents" / "Info.plist", std::string(asText(PropertyListWriter::encode(*list, *format))));
    }
    // Comes after the conversion, since setBundleName writes the list back in whatever format it
    // finds.
    setBundleName(bundle, name);
    installRecordingRelaunchTool(bundle, record());
    return bundle;
  }

  // Runs the program until it quits or reaches the scan of the backup root, which comes after
  // the migration; a program that went on is ended there.
  ProgramRun launch(const fs::path& bundle, bool unprivileged = false) {
    // The watch is in place before the program starts, so an early opening of the folder cannot be
    // missed. Being non-blocking and close-on-exec, it neither stalls the test nor passes to the
    // child.
    FileDescriptor watch(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
    EXPECT_TRUE(watch);
    EXPECT_GE(::inotify_add_watch(watch.get(), backupRoot().c_str(), IN_OPEN), 0);

    ChildProcess::Options options{
        {(bundle / "Contents" / "MacOS" / "Fotolode").string()},
        std::vector<std::string>{"HOME=" + home().string(), "TMPDIR=" + temporary().string(),
                                 "XDG_CONFIG_HOME=" + (home() / ".config").string(),
                                 "XDG_RUNTIME_DIR=" + temporary().string(), "QT_QPA_PLATFORM=offscreen",
                                 "LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin"},
        root_.path() / "program.log",
        std::nullopt,
        std::nullopt};
    // Switching to another user needs root, so the caller asks for this only when the test itself
    // runs as root.
    if (unprivileged) {
      options.user = kNobody;
      options.group = kNoGroup;
    }
    ChildProcess program = ChildProcess::start(options);
    ProgramRun run;
    run.pid = program.pid();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      // The exit is looked at before the watch, so a program that has already quit is reported by
      // its status even if it opened the folder.
      if ((run.exitStatus = program.waitFor(std::chrono::milliseconds(0)))) return run;
      pollfd ready{watch.get(), POLLIN, 0};
      // Waits at most 20 ms for the folder to be opened, then goes round to look for an exit
      // again.
      if (::poll(&ready, 1, 20) > 0) {
        run.reachedTheScan = true;
        program.kill();
        return run;
      }
    }
    // Reached only after 60 seconds with neither ending; the run returned then has no status and
    // reachedTheScan false.
    ADD_FAILURE() << "the program neither quit nor looked for backups:\n" << readText(root_.path() / "program.log");
    return run;
  }

  // Relies on the recording tool writing one argument a line, so an argument holding a line break
  // would come back as two.
  std::vector<std::string> relaunchArguments() const {
    std::vector<std::string> lines;
    std::istringstream text(readText(record()));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  }

  fixtures::TemporaryFolder root_;
};

TEST_F(TheBuiltBundle, UnderTheFormerNameRenamesItselfAndHandsOverToTheRelaunchTool) {
  copyAs("Snapmend.app", "Snapmend");
  ProgramRun run = launch(apps() / "Snapmend.app");

  EXPECT_EQ(run.exitStatus, 0) << readText(root_.path() / "program.log");
  EXPECT_FALSE(fs::exists(apps() / "Snapmend.app"));
  EXPECT_EQ(bundleName(apps() / "Fotolode.app"), "Fotolode");
  EXPECT_EQ(formatOf(apps() / "Fotolode.app" / "Contents" / "Info.plist"), F::Xml);
  // The relaunch tool is a process of its own and may still be writing when the program has quit,
  // hence the wait. The record gets its final name only when complete, so its existence is enough.
  ASSERT_TRUE(eventually([&] { return fs::exists(record()); }));
  EXPECT_EQ(relaunchArguments(),
            (std::vector<std::string>{(apps() / "Fotolode.app").string(), std::to_string(run.pid)}));
}

TEST_F(TheBuiltBundle, KeepsABinaryPropertyListBinary) {
  copyAs("Snapmend.app", "Snapmend", F::Binary);
  ProgramRun run = launch(apps() / "Snapmend.app");
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(formatOf(apps() / "Fotolode.app" / "Contents" / "Info.plist"), F::Binary);
  EXPECT_EQ(bundleName(apps() / "Fotolode.app"), "Fotolode");
}

// The folder already has the new name and only the property list has the old one, so the path
// given to the relaunch tool is the one the program was started from.
TEST_F(TheBuiltBundle, AlreadyInFotolodeAppRewritesTheNameAndRestartsFromTheSamePlace) {
  copyAs("Fotolode.app", "Snapmend");
  ProgramRun run = launch(apps() / "Fotolode.app");
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(bundleName(apps() / "Fotolode.app"), "Fotolode");
  ASSERT_TRUE(eventually([&] { return fs::exists(record()); }));
  EXPECT_EQ(relaunchArguments(),
            (std::vector<std::string>{(apps() / "Fotolode.app").string(), std::to_string(run.pid)}));
}

TEST_F(TheBuiltBundle, ReplacesAnOlderFotolodeAppBesideIt) {
  copyAs("Snapmend.app", "Snapmend");
  makeBundle(apps() / "Fotolode.app", "Fotolode");
  // A marker the new bundle lacks: its absence afterwards shows that the old folder was replaced
  // and not merged into.
  writeText(apps() / "Fotolode.app" / "Contents" / "older", "");
  ProgramRun run = launch(apps() / "Snapmend.app");
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_FALSE(fs::exists(apps() / "Fotolode.app" / "Contents" / "older"));
  EXPECT_FALSE(fs::exists(apps() / "Snapmend.app"));
  EXPECT_TRUE(eventually([&] { return fs::exists(record()); }));
}

// Something under the target name that is not an older copy of the application.
class TheBuiltBundleBesideSomethingElse : public TheBuiltBundle, public ::testing::WithParamInterface<const char*> {};

TEST_P(TheBuiltBundleBesideSomethingElse, LeavesItAloneAndQuitsWithoutRestarting) {
  copyAs("Snapmend.app", "Snapmend");
  std::string kind = GetParam();
  fs::path target = apps() / "Fotolode.app";
  fs::path folder = root_.path() / "a folder of the user's";
  // Gives the folder the outline of a bundle, so following the link would lead to a plausible
  // Info.plist that must keep its text.
  fs::create_directories(folder / "Contents");
  writeText(folder / "Contents" / "Info.plist", "keep me");
  if (kind == "File") writeText(target, "keep me");
  else fs::create_directory_symlink(folder, target);

  ProgramRun run = launch(apps() / "Snapmend.app");
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(bundleName(apps() / "Snapmend.app"), "Fotolode") << "the name is rewritten all the same";
  if (kind == "File") {
    EXPECT_EQ(readText(target), "keep me");
  } else {
    EXPECT_TRUE(fs::is_symlink(target));
  }
  EXPECT_EQ(readText(folder / "Contents" / "Info.plist"), "keep me");
  EXPECT_FALSE(fs::exists(record()));
}

// The parameter doubles as the test's name, where GoogleTest accepts no spaces or punctuation,
// hence "SymbolicLink" in one word.
INSTANTIATE_TEST_SUITE_P(Kinds, TheBuiltBundleBesideSomethingElse, ::testing::Values("File", "SymbolicLink"),
                         [](const auto& row) { return std::string(row.param); });

// A bundle name that is not exactly the former one: the program goes on as usual.
class TheBuiltBundleNamed : public TheBuiltBundle, public ::testing::WithParamInterface<const char*> {};

TEST_P(TheBuiltBundleNamed, ChangesNothingAndGoesOnToLookForBackups) {
  copyAs("Snapmend.app", GetParam());
  // Taken after copyAs has set the name, so the later comparison covers the program's run alone
  // and would catch even a mere re-encoding.
  std::string plist = readText(apps() / "Snapmend.app" / "Contents" / "Info.plist");
  ProgramRun run = launch(apps() / "Snapmend.app");
  EXPECT_TRUE(run.reachedTheScan) << readText(root_.path() / "program.log");
  EXPECT_EQ(readText(apps() / "Snapmend.app" / "Contents" / "Info.plist"), plist);
  EXPECT_FALSE(fs::exists(apps() / "Fotolode.app"));
  EXPECT_FALSE(fs::exists(record()));
}

// "snapmend" differs from the former name only in case, which pins the comparison as
// case-sensitive.
INSTANTIATE_TEST_SUITE_P(Names, TheBuiltBundleNamed, ::testing::Values("Fotolode", "snapmend"),
                         [](const auto& row) { return std::string(row.param); });

TEST_F(TheBuiltBundle, InAReadOnlyFolderQuitsWithoutRestartingAndKeepsTheFolderName) {
  fs::path bundle = copyAs("Snapmend.app", "Snapmend");
  bool asRoot = ::geteuid() == 0;
  if (asRoot) {
    // Root may write anywhere; the program runs as nobody, who owns everything but apps/.
    for (const fs::path& mine : {bundle, home(), temporary()}) {
      // Changes the owner of a link itself and not of what it points to, so nothing outside the
      // test's tree is touched.
      ASSERT_EQ(::lchown(mine.c_str(), kNobody, kNoGroup), 0);
      for (const auto& entry : fs::recursive_directory_iterator(mine))
        ::lchown(entry.path().c_str(), kNobody, kNoGroup);
    }
    // Without search permission on the root, nobody could not reach the bundle or the home below
    // it.
    fs::permissions(root_.path(), fs::perms::others_exec, fs::perm_options::add);
  }
  // Renaming an entry needs write permission on the folder that holds it, while the files inside
  // the bundle stay writable: the name can be rewritten but the folder cannot be moved. This comes
  // after copyAs, which has to write here.
  fs::permissions(apps(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);

  ProgramRun run = launch(bundle, asRoot);
  // Restored before any check, so the folder's contents can be removed again whatever the checks
  // find.
  fs::permissions(apps(), fs::perms::owner_all);
  EXPECT_EQ(run.exitStatus, 0) << readText(root_.path() / "program.log");
  EXPECT_EQ(bundleName(bundle), "Fotolode");
  EXPECT_FALSE(fs::exists(apps() / "Fotolode.app"));
  EXPECT_FALSE(fs::exists(record()));
}

}  // namespace
}  // namespace fotolode::bundle_tests
