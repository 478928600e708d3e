/*
 * Runs the rename migration on bundles laid out in a temporary folder, then checks the outcome it
 * returns, the files it leaves and the calls it makes. The fixture hands the migration callbacks
 * that only record starts and count quits, so a test can tell a relaunch from a plain quit without
 * launching the bundle. A table of cases varies the bundle's name, its format and what already
 * stands at the target path; the single tests after it cover links, deep or locked folders, a
 * missing tool and unwritable property lists. Tests that lock a folder must unlock it again before
 * they make their checks.
 */
#include <algorithm>

#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "BundleBuilder.h"
#include "ChildProcess.h"
#include "FolderSnapshot.h"
#include "TemporaryFolder.h"
#include "bundle/TreeRemoval.h"
#include "platform/PropertyListReader.h"
#include "platform/PropertyListWriter.h"
#include "ui/ProductRenameMigration.h"

namespace fotolode::bundle_tests {
namespace {

using ui::ProductRenameMigration;
using Outcome = ProductRenameMigration::Outcome;
namespace fs = std::filesystem;

// The table test expects this number as the text "4242" in the relaunch arguments, so the two have
// to change together.
constexpr pid_t kProcessId = 4242;

struct Start {
  fs::path program;
  std::vector<std::string> arguments;
};

// Bundles in apps/, the temporary directory in tmp/, and the migration's starts and quits.
class AProductRenameMigration : public ::testing::Test {
 protected:
  fs::path apps() const { return root_.path() / "apps"; }
  fs::path temporary() const { return root_.path() / "tmp"; }

  void SetUp() override {
    fs::create_directories(apps());
    fs::create_directories(temporary());
  }

  // Each call builds new seams, but they write to the fixture's own members. A test that migrates
  // twice therefore sees the starts and quits of both runs added up.
  Outcome migrate(const fs::path& bundle) {
    ProductRenameMigration::Seams seams{temporary(), kProcessId,
                                        [this](const fs::path& program, const std::vector<std::string>& arguments) {
                                          // The start is recorded before the result is returned,
                                          // so a start that is told to fail still shows up in
                                          // starts_.
                                          starts_.push_back({program, arguments});
                                          return startSucceeds_;
                                        },
                                        [this] { ++quits_; }};
    return ProductRenameMigration(bundle, seams).run();
  }

  fixtures::TemporaryFolder root_;
  std::vector<Start> starts_;
  int quits_ = 0;
  bool startSucceeds_ = true;
};

// What stands at apps()/Fotolode.app, the path the bundle is to move to, before the migration
// runs. Of these, OlderCopy is the kind that a migration may replace; the other occupied cases
// must keep what they hold and block the move.
enum class Beside { Nothing, OlderCopy, File, LinkToABundle, OtherFolder, NewerCopy, EmptyInfoPlist, OtherProgram };

// A bundle under the current name whose Info.plist holds exactly `keys`, with a note of the user's
// inside.
void makeBundleWithKeys(const fs::path& bundle, const PropertyList::Dictionary& keys) {
  // The full bundle comes first, so that the program and folders exist, and its Info.plist is then
  // overwritten. Keys that are not passed in are thus truly absent: an empty dictionary gives a
  // well-formed list without a name, identifier or version.
  makeBundle(bundle, "Fotolode");
  Bytes encoded = PropertyListWriter::encode(PropertyList(keys), PropertyListFormat::Xml);
  writeText(bundle / "Contents" / "Info.plist", std::string(asText(encoded)));
  writeText(bundle / "Contents" / "Resources" / "notes.txt", "the user's own notes");
}

// One row: the bundle's folder and name before the run, what stands beside it, and the outcome,
// folder and name expected afterwards. The format serves for both sides, since a rewrite must not
// turn a binary list into XML or the reverse.
struct MigrationCase {
  const char* name;
  const char* folder;
  const char* bundleName;
  PropertyListFormat format;
  Beside beside;
  Outcome outcome;
  const char* folderAfter;
  const char* nameAfter;
};

// GoogleTest finds this overload through the argument's namespace and prints the row's name in
// failure messages instead of the raw bytes of the struct.
void PrintTo(const MigrationCase& c, std::ostream* out) {
  *out << c.name;
}

class AProductRenameMigrationCase : public AProductRenameMigration,
                                    public ::testing::WithParamInterface<MigrationCase> {};

// Every row runs the same steps: lay out the folder, take a snapshot, migrate once, then compare.
// A bundle that could not move is still expected under its new name, because the name in the
// property list and the folder name are separate changes.
TEST_P(AProductRenameMigrationCase, EndsWithTheBundleWhereAndAsItShouldBe) {
  const MigrationCase& c = GetParam();
  fs::path bundle = apps() / c.folder;
  makeBundle(bundle, c.bundleName, c.format);
  fs::path target = apps() / "Fotolode.app";
  fs::path elsewhere = root_.path() / "elsewhere.app";
  switch (c.beside) {
    case Beside::Nothing:
      break;
    case Beside::OlderCopy:
      makeBundle(target, "Fotolode");
      // This extra file marks the older copy. If the migration merged the two bundles instead of
      // replacing one, the marker would still be there afterwards.
      writeText(target / "Contents" / "older", "older copy");
      break;
    case Beside::File:
      writeText(target, "a file of the user's");
      break;
    case Beside::LinkToABundle:
      makeBundle(elsewhere, "Fotolode");
      // The link leads to a complete bundle, so a check that follows links would take it for an
      // older copy. The migration has to look at the link itself.
      fs::create_directory_symlink(elsewhere, target);
      break;
    case Beside::OtherFolder:
      fs::create_directories(target / "Contents");
      writeText(target / "Contents" / "photo.jpg", "a folder of the user's");
      break;
    case Beside::NewerCopy:
      // Name and identifier are those of the program itself, which leaves the high version as the
      // reason to keep this copy.
      makeBundleWithKeys(target, {{"CFBundleName", "Fotolode"},
                                  {"CFBundleIdentifier", "org.fotolode.Fotolode"},
                                  {"CFBundleShortVersionString", "9.9.9"}});
      break;
    case Beside::EmptyInfoPlist:
      makeBundleWithKeys(target, {});
      break;
    case Beside::OtherProgram:
      // The reverse of the newer copy: the version is very low, so the differing identifier is
      // what must stop the replacement.
      makeBundleWithKeys(target, {{"CFBundleName", "Fotolode"},
                                  {"CFBundleIdentifier", "org.example.Fotolode"},
                                  {"CFBundleShortVersionString", "0.0.1"}});
      break;
  }
  // Taken once everything is in place and over the whole root, so it also covers tmp/ and the
  // target of the link. A stray folder made for the tool would show up as a difference.
  auto before = fixtures::snapshot(root_.path());

  Outcome outcome = migrate(bundle);

  EXPECT_EQ(outcome, c.outcome);
  fs::path after = apps() / c.folderAfter;
  EXPECT_EQ(bundleName(after), c.nameAfter);
  EXPECT_EQ(formatOf(after / "Contents" / "Info.plist"), c.format) << "the property list keeps its format";
  EXPECT_TRUE(fs::exists(after / "Contents" / "MacOS" / "Fotolode")) << "the rest of the bundle moves with it";
  if (after != bundle) {
    // symlink_status doesn't follow links, so even a dangling link left at the old path would fail
    // this check.
    EXPECT_FALSE(fs::exists(fs::symlink_status(bundle)));
  }

  // When nothing was needed, the equal snapshots already prove that every file is as it was, so
  // the checks on neighbours further down can be left out.
  if (c.outcome == Outcome::NotNeeded) {
    EXPECT_EQ(fixtures::snapshot(root_.path()), before);
    EXPECT_EQ(quits_, 0);
    EXPECT_TRUE(starts_.empty());
    return;
  }
  EXPECT_EQ(quits_, 1);
  if (c.outcome == Outcome::Relaunched) {
    ASSERT_EQ(starts_.size(), 1u);
    // The tool gets the path after the move. For a bundle that began as Snapmend.app the arguments
    // are the path of apps/Fotolode.app and "4242"; the old path would no longer exist when the
    // tool looks for it.
    EXPECT_EQ(starts_[0].arguments, (std::vector<std::string>{after.string(), "4242"}));
    // A copy in a folder of its own under the temporary directory, not the bundle's own tool.
    EXPECT_EQ(starts_[0].program.filename(), "relaunch");
    EXPECT_EQ(starts_[0].program.parent_path().parent_path(), temporary());
    // The folder must be open to its owner alone, mode 0700. The mask keeps the nine ordinary
    // permission bits, so a set-group-id or sticky bit doesn't disturb the comparison.
    EXPECT_EQ(fs::status(starts_[0].program.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    // The comparison reads the tool from the moved bundle, as its former path is gone by now.
    EXPECT_EQ(readText(starts_[0].program),
              readText(after / "Contents" / "Frameworks" / "Updater.framework" / "Resources" / "relaunch"));
  } else {
    EXPECT_TRUE(starts_.empty());
  }
  switch (c.beside) {
    case Beside::Nothing:
      break;
    case Beside::OlderCopy:
      EXPECT_FALSE(fs::exists(target / "Contents" / "older")) << "the older copy is replaced";
      break;
    case Beside::File:
      EXPECT_EQ(readText(target), "a file of the user's");
      break;
    case Beside::LinkToABundle:
      // Both ends are checked: the link must still be a link, and the bundle behind it must still
      // have its name and program.
      EXPECT_TRUE(fs::is_symlink(target));
      EXPECT_EQ(bundleName(elsewhere), "Fotolode");
      EXPECT_TRUE(fs::exists(elsewhere / "Contents" / "MacOS" / "Fotolode"));
      break;
    case Beside::OtherFolder:
      EXPECT_EQ(readText(target / "Contents" / "photo.jpg"), "a folder of the user's");
      break;
    case Beside::NewerCopy:
    case Beside::EmptyInfoPlist:
    case Beside::OtherProgram:
      EXPECT_EQ(readText(target / "Contents" / "Resources" / "notes.txt"), "the user's own notes");
      EXPECT_TRUE(fs::exists(target / "Contents" / "MacOS" / "Fotolode"));
      break;
  }
  // Nothing is left aside: the folder holds the bundles and nothing else.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(apps())) names.push_back(entry.path().filename().string());
  // Directory iteration has no defined order, so both lists are sorted before they are compared.
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected{c.folderAfter};
  // A second name is expected only if the bundle stayed where it was. With a file beside it the
  // folder holds Fotolode.app and Snapmend.app; after an older copy was replaced it holds
  // Fotolode.app alone.
  if (c.beside != Beside::Nothing && std::string(c.folderAfter) != "Fotolode.app") expected.push_back("Fotolode.app");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
}

using F = PropertyListFormat;
INSTANTIATE_TEST_SUITE_P(
    Cases, AProductRenameMigrationCase,
    ::testing::Values(MigrationCase{"FormerFolderName", "Snapmend.app", "Snapmend", F::Xml, Beside::Nothing,
                                    Outcome::Relaunched, "Fotolode.app", "Fotolode"},
                      MigrationCase{"BinaryPropertyList", "Snapmend.app", "Snapmend", F::Binary, Beside::Nothing,
                                    Outcome::Relaunched, "Fotolode.app", "Fotolode"},
                      MigrationCase{"AnyFolderName", "Photo Tool.app", "Snapmend", F::Xml, Beside::Nothing,
                                    Outcome::Relaunched, "Fotolode.app", "Fotolode"},
                      MigrationCase{"AlreadyNamedFotolodeApp", "Fotolode.app", "Snapmend", F::Binary, Beside::Nothing,
                                    Outcome::Relaunched, "Fotolode.app", "Fotolode"},
                      MigrationCase{"OlderCopyBesideIsReplaced", "Snapmend.app", "Snapmend", F::Xml, Beside::OlderCopy,
                                    Outcome::Relaunched, "Fotolode.app", "Fotolode"},
                      MigrationCase{"FileBesideIsLeftAlone", "Snapmend.app", "Snapmend", F::Xml, Beside::File,
                                    Outcome::QuitWithoutRelaunch, "Snapmend.app", "Fotolode"},
                      MigrationCase{"LinkBesideIsLeftAlone", "Snapmend.app", "Snapmend", F::Xml, Beside::LinkToABundle,
                                    Outcome::QuitWithoutRelaunch, "Snapmend.app", "Fotolode"},
                      MigrationCase{"OtherFolderBesideIsLeftAlone", "Snapmend.app", "Snapmend", F::Xml,
                                    Beside::OtherFolder, Outcome::QuitWithoutRelaunch, "Snapmend.app", "Fotolode"},
                      MigrationCase{"NewerCopyBesideIsLeftAlone", "Snapmend.app", "Snapmend", F::Xml, Beside::NewerCopy,
                                    Outcome::QuitWithoutRelaunch, "Snapmend.app", "Fotolode"},
                      MigrationCase{"FolderWithAnEmptyInfoPlistBesideIsLeftAlone", "Snapmend.app", "Snapmend", F::Xml,
                                    Beside::EmptyInfoPlist, Outcome::QuitWithoutRelaunch, "Snapmend.app", "Fotolode"},
                      MigrationCase{"OtherProgramBesideIsLeftAlone", "Snapmend.app", "Snapmend", F::Xml,
                                    Beside::OtherProgram, Outcome::QuitWithoutRelaunch, "Snapmend.app", "Fotolode"},
                      MigrationCase{"CurrentName", "Snapmend.app", "Fotolode", F::Xml, Beside::Nothing,
                                    Outcome::NotNeeded, "Snapmend.app", "Fotolode"},
                      MigrationCase{"FormerNameInOtherLetterCase", "Snapmend.app", "snapmend", F::Binary,
                                    Beside::OlderCopy, Outcome::NotNeeded, "Snapmend.app", "snapmend"},
                      MigrationCase{"FormerNameWithATrailingBlank", "Snapmend.app", "Snapmend ", F::Xml,
                                    Beside::Nothing, Outcome::NotNeeded, "Snapmend.app", "Snapmend "}),
    [](const ::testing::TestParamInfo<MigrationCase>& row) { return std::string(row.param.name); });

TEST_F(AProductRenameMigration, KeepsTheOtherKeysOfThePropertyList) {
  makeBundle(apps() / "Snapmend.app", "Snapmend", PropertyListFormat::Binary);
  migrate(apps() / "Snapmend.app");
  auto list = PropertyListReader::readFile(apps() / "Fotolode.app" / "Contents" / "Info.plist");
  ASSERT_TRUE(list);
  EXPECT_EQ(*list->stringForKey("CFBundleExecutable"), "Fotolode");
  EXPECT_EQ(*list->stringForKey("CFBundleIdentifier"), "org.fotolode.Fotolode");
  // The count catches keys that the rewrite drops or adds without touching the two compared above.
  EXPECT_EQ(list->asDictionary()->size(), 4u);
}

TEST_F(AProductRenameMigration, RemovesALinkInsideAnOlderCopyButNotWhatItPointsTo) {
  makeBundle(apps() / "Snapmend.app", "Snapmend");
  fs::path older = apps() / "Fotolode.app";
  makeBundle(older, "Fotolode");
  fs::path photos = root_.path() / "photos";
  fs::create_directories(photos);
  writeText(photos / "IMG_0001.JPG", "a photo");
  // One link leads to a folder and the next to a file. A removal that followed the first would
  // delete the photo inside, which lies outside the bundle.
  fs::create_directory_symlink(photos, older / "Contents" / "Resources" / "photos");
  fs::create_symlink(photos / "IMG_0001.JPG", older / "Contents" / "photo");

  EXPECT_EQ(migrate(apps() / "Snapmend.app"), Outcome::Relaunched);
  EXPECT_EQ(readText(photos / "IMG_0001.JPG"), "a photo");
  EXPECT_FALSE(fs::exists(fs::symlink_status(apps() / "Fotolode.app" / "Contents" / "photo")));
}

TEST_F(AProductRenameMigration, LeavesAnOlderCopyTooDeepToRemoveAndDoesNotMove) {
  makeBundle(apps() / "Snapmend.app", "Snapmend");
  fs::path deep = apps() / "Fotolode.app";
  makeBundle(deep, "Fotolode");
  // The loop runs kMaxDepth + 2 times, so the path passes the limit whichever way the top folder
  // is counted. With a limit of 3, level would go from 0 to 4 and add five folders.
  for (int level = 0; level <= TreeRemoval::kMaxDepth + 1; ++level) deep /= "d";
  fs::create_directories(deep);

  EXPECT_EQ(migrate(apps() / "Snapmend.app"), Outcome::QuitWithoutRelaunch);
  EXPECT_EQ(bundleName(apps() / "Snapmend.app"), "Fotolode");
  // The deepest folder must survive, so the depth has to be noticed before the removal reaches it.
  EXPECT_TRUE(fs::exists(deep));
}

TEST_F(AProductRenameMigration, LeavesAnOlderCopyWholeWhenPartOfItCannotBeRemoved) {
  makeBundle(apps() / "Snapmend.app", "Snapmend");
  fs::path older = apps() / "Fotolode.app";
  makeBundle(older, "Fotolode");
  fs::path locked = older / "Contents" / "Resources" / "locked";
  fs::create_directories(locked);
  writeText(locked / "inside", "kept");
  // Root removes entries from read-only folders, but not from a read-only mount.
  bool mounted = false;
  if (::geteuid() == 0) {
    // Two calls are needed, because the kernel ignores the read-only flag while it creates a bind
    // mount. The folder is first mounted onto itself and that mount is then made read-only.
    mounted = ::mount(locked.c_str(), locked.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
              ::mount(nullptr, locked.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    if (!mounted) {
      ::umount2(locked.c_str(), MNT_DETACH);
      GTEST_SKIP() << "cannot mount a read-only folder here";
    }
  } else {
    // Without write permission on the folder its file can't be unlinked, while read and execute
    // still let the snapshot list and open it.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  }
  auto before = fixtures::snapshot(older);

  Outcome outcome = migrate(apps() / "Snapmend.app");
  // Taken while the folder is still locked, as the first snapshot was, so that unlocking can't
  // make the two differ.
  auto after = fixtures::snapshot(older);
  // The lock is lifted before the checks, so the temporary folder can be cleared away whatever
  // they find.
  if (mounted) ::umount2(locked.c_str(), MNT_DETACH);
  else fs::permissions(locked, fs::perms::owner_all);
  EXPECT_EQ(outcome, Outcome::QuitWithoutRelaunch);
  EXPECT_EQ(after, before) << "the older copy is whole";
  EXPECT_EQ(bundleName(apps() / "Snapmend.app"), "Fotolode");
}

TEST_F(AProductRenameMigration, WithoutARelaunchToolStillMovesAndQuits) {
  makeBundle(apps() / "Snapmend.app", "Snapmend");
  // The rest of the bundle stays intact, so the rename and the move can succeed and only the
  // relaunch has to be given up.
  fs::remove(apps() / "Snapmend.app" / "Contents" / "Frameworks" / "Updater.framework" / "Resources" / "relaunch");
  EXPECT_EQ(migrate(apps() / "Snapmend.app"), Outcome::QuitWithoutRelaunch);
  EXPECT_EQ(bundleName(apps() / "Fotolode.app"), "Fotolode");
  EXPECT_TRUE(starts_.empty());
  EXPECT_TRUE(fs::is_empty(temporary())) << "no empty folder is left behind for the tool";
  EXPECT_EQ(quits_, 1);
}

TEST_F(AProductRenameMigration, QuitsWhenTheRelaunchToolCannotBeStarted) {
  makeBundle(apps() / "Snapmend.app", "Snapmend");
  // The tool is present and gets copied as usual; only the start callback reports failure. The
  // program must still quit exactly once, since its bundle has already moved.
  startSucceeds_ = false;
  EXPECT_EQ(migrate(apps() / "Snapmend.app"), Outcome::QuitWithoutRelaunch);
  EXPECT_EQ(quits_, 1);
}

TEST_F(AProductRenameMigration, ChangesNothingWithoutAReadablePropertyList) {
  makeBundle(apps() / "Snapmend.app", "Snapmend");
  // Two kinds of unreadable list: here text that is no property list, and in the second bundle no
  // file at all. Either way the former name can't be confirmed.
  writeText(apps() / "Snapmend.app" / "Contents" / "Info.plist", "CFBundleName = Snapmend");
  makeBundle(apps() / "Other.app", "Snapmend");
  fs::remove(apps() / "Other.app" / "Contents" / "Info.plist");
  auto before = fixtures::snapshot(root_.path());

  EXPECT_EQ(migrate(apps() / "Snapmend.app"), Outcome::NotNeeded);
  EXPECT_EQ(migrate(apps() / "Other.app"), Outcome::NotNeeded);
  EXPECT_EQ(fixtures::snapshot(root_.path()), before);
  // The counter spans both runs, so zero covers the two bundles together.
  EXPECT_EQ(quits_, 0);
}

TEST_F(AProductRenameMigration, GoesOnUnchangedWhenThePropertyListCannotBeWritten) {
  makeBundle(apps() / "Snapmend.app", "Snapmend");
  fs::path contents = apps() / "Snapmend.app" / "Contents";
  std::string old = readText(contents / "Info.plist");
  // Root writes into read-only folders, but not onto a read-only mount.
  bool mounted = false;
  if (::geteuid() == 0) {
    mounted = ::mount(contents.c_str(), contents.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
              ::mount(nullptr, contents.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    if (!mounted) {
      ::umount2(contents.c_str(), MNT_DETACH);
      GTEST_SKIP() << "cannot mount a read-only folder here";
    }
  } else {
    // Info.plist keeps its own mode, so the expected failure rests on the rewrite having to add or
    // replace an entry in Contents rather than write into the existing file.
    fs::permissions(contents, fs::perms::owner_read | fs::perms::owner_exec);
  }

  Outcome outcome = migrate(apps() / "Snapmend.app");
  if (mounted) ::umount2(contents.c_str(), MNT_DETACH);
  else fs::permissions(contents, fs::perms::owner_all);
  EXPECT_EQ(outcome, Outcome::RewriteFailed);
  EXPECT_EQ(readText(contents / "Info.plist"), old);
  // Unlike a failed move, a failed rewrite leaves the bundle just as the running program knows it,
  // so there is no reason to quit.
  EXPECT_EQ(quits_, 0);
  EXPECT_TRUE(fs::exists(apps() / "Snapmend.app"));
}

TEST_F(AProductRenameMigration, QuitsWithoutRestartingAndKeepsTheFolderNameInAReadOnlyFolder) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders; the built bundle's test covers it";
  makeBundle(apps() / "Snapmend.app", "Snapmend");
  // Only the parent folder is locked. Contents can still be written, so the name changes, but
  // renaming the bundle would need write permission here.
  fs::permissions(apps(), fs::perms::owner_read | fs::perms::owner_exec);

  Outcome outcome = migrate(apps() / "Snapmend.app");
  fs::permissions(apps(), fs::perms::owner_all);
  EXPECT_EQ(outcome, Outcome::QuitWithoutRelaunch);
  EXPECT_EQ(bundleName(apps() / "Snapmend.app"), "Fotolode");
  EXPECT_EQ(quits_, 1);
  EXPECT_TRUE(starts_.empty());
}

TEST_F(AProductRenameMigration, LeavesNoStagedFileBesideTheRewrittenPropertyList) {
  // The bundle already has its final folder name, so it is rewritten in place and Contents can be
  // listed at the same path.
  makeBundle(apps() / "Fotolode.app", "Snapmend");
  migrate(apps() / "Fotolode.app");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(apps() / "Fotolode.app" / "Contents")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Frameworks", "Info.plist", "MacOS", "Resources"}));
}

}  // namespace
}  // namespace fotolode::bundle_tests
