/*
 * Runs the built relaunch tool as a real process and judges it by its exit status, its output and
 * a record file that the bundle's program writes when it starts. The record appears in the
 * program's own time, perhaps after the tool has ended, so tests that expect it poll with
 * eventually(). Two tables cover the refusals and the tool's removal of its own temporary copy.
 * The last tests leave the tool out and call the wait for a process's end directly, once for each
 * method.
 */
#include <algorithm>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "BundleBuilder.h"
#include "ChildProcess.h"
#include "ProcessEndWait.h"
#include "TemporaryFolder.h"

namespace fotolode::bundle_tests {
namespace {

namespace fs = std::filesystem;
using relaunch::ProcessEndWait;

// This is the tool of the built program itself, not of the small bundle each test makes, so tests
// may run or copy it but must leave it in place.
fs::path relaunchTool() {
  return builtBundle() / "Contents" / "Frameworks" / "Updater.framework" / "Resources" / "relaunch";
}

// A bundle whose program writes its process id and session id to `record` when started.
class TheRelaunchTool : public ::testing::Test {
 protected:
  void SetUp() override {
    makeBundle(bundle(), "Fotolode");
    // The script splits its line in /proc into words: the first is the process id and the sixth
    // the session id, as in "123 (Fotolode) S 1 123 123", which gives "123 123". It writes to a
    // .part file and renames that, so a reader who sees the record finds it complete.
    writeExecutable(bundle() / "Contents" / "MacOS" / "Fotolode",
                    "#!/bin/sh\nread -r stat < /proc/$$/stat\nset -- $stat\necho \"$1 $6\" > '" + record().string() +
                        ".part'\nmv '" + record().string() + ".part' '" + record().string() + "'\n");
  }
  fs::path bundle() const { return root_.path() / "Fotolode.app"; }
  fs::path record() const { return root_.path() / "started"; }

  fixtures::TemporaryFolder root_;
};

TEST_F(TheRelaunchTool, WaitsForTheProcessToEndThenStartsTheBundleInASessionOfItsOwn) {
  // The sleep far outlasts the test, so the process ends when the test kills it and not by itself.
  ChildProcess running = ChildProcess::start({{"/bin/sleep", "60"}, std::nullopt, {}, std::nullopt, std::nullopt});
  ChildProcess tool = ChildProcess::start({{relaunchTool().string(), bundle().string(), std::to_string(running.pid())},
                                           std::nullopt,
                                           root_.path() / "tool.log",
                                           std::nullopt,
                                           std::nullopt});

  // While the process runs, the tool waits and starts nothing.
  EXPECT_FALSE(tool.waitFor(std::chrono::milliseconds(300)));
  EXPECT_FALSE(fs::exists(record()));

  running.kill();
  EXPECT_EQ(tool.waitFor(std::chrono::seconds(20)), 0) << readText(root_.path() / "tool.log");
  // The tool may end before the started program has written anything, hence the polling. It is an
  // assertion because the lines below read the file.
  ASSERT_TRUE(eventually([&] { return fs::exists(record()); }));
  std::istringstream started(readText(record()));
  pid_t pid = 0;
  pid_t session = 0;
  started >> pid >> session;
  // A session leader's process id equals its session id. The next check also rules out that the
  // program stayed in the session of the tests.
  EXPECT_EQ(pid, session) << "the started program leads a session of its own";
  EXPECT_NE(session, ::getsid(0));
}

TEST_F(TheRelaunchTool, StartsAtOnceWhenTheProcessHasAlreadyEnded) {
  pid_t ended = 0;
  {
    ChildProcess gone = ChildProcess::start({{"/bin/true"}, std::nullopt, {}, std::nullopt, std::nullopt});
    ended = gone.pid();
    // Waiting collects the process, so by the time the tool gets this number the process is gone
    // and not merely a zombie.
    gone.waitFor(std::chrono::seconds(20));
  }
  FinishedRun run = runToEnd({relaunchTool().string(), bundle().string(), std::to_string(ended)});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(eventually([&] { return fs::exists(record()); }));
}

struct RefusalCase {
  const char* name;
  std::vector<std::string> arguments;  // "BUNDLE" stands for the test's bundle, "PID" for a live process
  const char* change;                  // what is done to the bundle first
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
  *out << c.name;
}

class TheRelaunchToolRefusing : public TheRelaunchTool, public ::testing::WithParamInterface<RefusalCase> {};

// Applies the row's change to the bundle, replaces the placeholders in its arguments and runs the
// tool. An empty change leaves the bundle whole, so that the arguments alone must cause the
// refusal.
TEST_P(TheRelaunchToolRefusing, SaysWhyInOneLineAndStartsNothing) {
  const RefusalCase& c = GetParam();
  // Held as a std::string so that the comparisons below compare text; two const char pointers
  // would compare addresses.
  std::string change = c.change;
  fs::path plist = bundle() / "Contents" / "Info.plist";
  if (change == "no Info.plist") fs::remove(plist);
  if (change == "no executable key") {
    PropertyList::Dictionary keys{{"CFBundleName", "Fotolode"}};
    writeText(plist, std::string(asText(PropertyListWriter::encode(PropertyList(keys), PropertyListFormat::Xml))));
  }
  // Four steps up from Contents/MacOS lead out of the bundle, so the path must be refused for
  // where it points.
  if (change == "executable outside") writeInfoPlist(bundle(), "Fotolode", "../../../../bin/sh");
  if (change == "executable missing") writeInfoPlist(bundle(), "Fotolode", "Missing");
  if (change == "not executable") fs::permissions(bundle() / "Contents" / "MacOS" / "Fotolode", fs::perms::owner_read);
  if (change == "a file") {
    fs::remove_all(bundle());
    writeText(bundle(), "not a folder");
  }
  if (change == "a link") {
    // The bundle behind the link is complete and would start if the tool followed the link.
    fs::rename(bundle(), root_.path() / "real.app");
    fs::create_directory_symlink(root_.path() / "real.app", bundle());
  }

  std::vector<std::string> arguments{relaunchTool().string()};
  for (const std::string& argument : c.arguments) {
    arguments.push_back(argument == "BUNDLE" ? bundle().string()
                        : argument == "PID"  ? std::to_string(::getpid())
                                             : argument);
  }
  FinishedRun run = runToEnd(arguments, std::chrono::seconds(20));

  // The status is empty if the run gave no exit status, so this has to stop the test before the
  // value is read.
  ASSERT_TRUE(run.status);
  EXPECT_NE(*run.status, 0);
  EXPECT_TRUE(run.output.starts_with("relaunch: ")) << run.output;
  EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
  EXPECT_FALSE(fs::exists(record()));
}

// Several process ids are ones that a lenient number parser would let through: "+12", " 12" and
// the leading 12 of "12abc". 99999999999 doesn't fit a 32-bit process id, and 0 and -1 are numbers
// that name no single process.
INSTANTIATE_TEST_SUITE_P(
    Cases, TheRelaunchToolRefusing,
    ::testing::Values(
        RefusalCase{"NoArguments", {}, ""}, RefusalCase{"OnlyTheBundle", {"BUNDLE"}, ""},
        RefusalCase{"AThirdArgument", {"BUNDLE", "PID", "more"}, ""}, RefusalCase{"ProcessIdZero", {"BUNDLE", "0"}, ""},
        RefusalCase{"NegativeProcessId", {"BUNDLE", "-1"}, ""}, RefusalCase{"SignedProcessId", {"BUNDLE", "+12"}, ""},
        RefusalCase{"ProcessIdWithText", {"BUNDLE", "12abc"}, ""},
        RefusalCase{"ProcessIdWithBlank", {"BUNDLE", " 12"}, ""}, RefusalCase{"EmptyProcessId", {"BUNDLE", ""}, ""},
        RefusalCase{"ProcessIdBeyondRange", {"BUNDLE", "99999999999"}, ""}, RefusalCase{"EmptyBundle", {"", "PID"}, ""},
        RefusalCase{"MissingBundle", {"/nonexistent/Fotolode.app", "PID"}, ""},
        RefusalCase{"BundleIsAFile", {"BUNDLE", "PID"}, "a file"},
        RefusalCase{"BundleIsALink", {"BUNDLE", "PID"}, "a link"},
        RefusalCase{"NoPropertyList", {"BUNDLE", "PID"}, "no Info.plist"},
        RefusalCase{"NoExecutableKey", {"BUNDLE", "PID"}, "no executable key"},
        RefusalCase{"ExecutableOutsideTheBundle", {"BUNDLE", "PID"}, "executable outside"},
        RefusalCase{"ExecutableMissing", {"BUNDLE", "PID"}, "executable missing"},
        RefusalCase{"ExecutableNotExecutable", {"BUNDLE", "PID"}, "not executable"}),
    [](const ::testing::TestParamInfo<RefusalCase>& row) { return std::string(row.param.name); });

// The rename migration starts the tool from a copy in a private folder of the temporary
// directory. The copy removes itself and its folder once it runs; any other tool file stays.
struct CopyCase {
  const char* name;
  const char* folder;
  fs::perms permissions;
  bool somethingBeside;
  // Whether both the folder and the copy should be gone afterwards; they go or stay together.
  bool removed;
};

void PrintTo(const CopyCase& c, std::ostream* out) {
  *out << c.name;
}

class TheRelaunchToolRunFromACopy : public TheRelaunchTool, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(TheRelaunchToolRunFromACopy, RemovesOnlyTheMigrationsPrivateCopy) {
  const CopyCase& c = GetParam();
  fs::path folder = root_.path() / "tmp" / c.folder;
  fs::create_directories(folder);
  fs::path copy = folder / "relaunch";
  // copy_file carries the permissions over, so the copy can be executed.
  fs::copy_file(relaunchTool(), copy);
  if (c.somethingBeside) writeText(folder / "note", "the user's");
  // Set last and explicitly, so the mode doesn't depend on the umask under which the folder was
  // made.
  fs::permissions(folder, c.permissions);
  pid_t ended = 0;
  {
    ChildProcess gone = ChildProcess::start({{"/bin/true"}, std::nullopt, {}, std::nullopt, std::nullopt});
    ended = gone.pid();
    gone.waitFor(std::chrono::seconds(20));
  }

  FinishedRun run = runToEnd({copy.string(), bundle().string(), std::to_string(ended)});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(eventually([&] { return fs::exists(record()); }));
  // Not polled, unlike the record: the tool must have removed its copy by the time the program has
  // started and the run is over.
  EXPECT_EQ(fs::exists(folder), !c.removed);
  EXPECT_EQ(fs::exists(copy), !c.removed);
  if (c.somethingBeside) {
    EXPECT_EQ(readText(folder / "note"), "the user's");
  }
  EXPECT_TRUE(fs::exists(relaunchTool())) << "the bundle's own tool stays";
}

// The first row meets every condition for removal. Each later row breaks one of them: the folder's
// name, its closed permissions, or the copy being its only content.
INSTANTIATE_TEST_SUITE_P(
    Cases, TheRelaunchToolRunFromACopy,
    ::testing::Values(CopyCase{"MigrationsCopy", "fotolode-relaunch-Ab3dE9", fs::perms::owner_all, false, true},
                      CopyCase{"FolderOfAnotherName", "relaunch-Ab3dE9", fs::perms::owner_all, false, false},
                      CopyCase{"FolderOthersMayEnter", "fotolode-relaunch-Ab3dE9",
                               fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec, false, false},
                      CopyCase{"FolderHoldingMore", "fotolode-relaunch-Ab3dE9", fs::perms::owner_all, true, false}),
    [](const ::testing::TestParamInfo<CopyCase>& row) { return std::string(row.param.name); });

// The wait on its own, both ways, with short bounds.
class AProcessEndWait : public ::testing::TestWithParam<ProcessEndWait::Method> {};

TEST_P(AProcessEndWait, GivesUpOnAProcessThatGoesOn) {
  ChildProcess running = ChildProcess::start({{"/bin/sleep", "60"}, std::nullopt, {}, std::nullopt, std::nullopt});
  EXPECT_EQ(ProcessEndWait::waitForEnd(running.pid(), std::chrono::milliseconds(200), GetParam()),
            ProcessEndWait::Outcome::TimedOut);
}

// Asking whether the process exists, as kill with signal 0 does, still succeeds for a zombie. A
// wait built on that alone would run into its time limit here.
TEST_P(AProcessEndWait, SeesAnEndedProcessThatNobodyCollectedYet) {
  ChildProcess child = ChildProcess::start({{"/bin/true"}, std::nullopt, {}, std::nullopt, std::nullopt});
  // Ended but not collected: a zombie, which has ended all the same.
  EXPECT_EQ(ProcessEndWait::waitForEnd(child.pid(), std::chrono::seconds(20), GetParam()),
            ProcessEndWait::Outcome::Ended);
}

TEST_P(AProcessEndWait, SeesTheEndOfAProcessWhileWaiting) {
  // The short sleep is meant to keep the process alive when the wait begins, so its end has to be
  // noticed along the way.
  ChildProcess child = ChildProcess::start({{"/bin/sleep", "0.3"}, std::nullopt, {}, std::nullopt, std::nullopt});
  EXPECT_EQ(ProcessEndWait::waitForEnd(child.pid(), std::chrono::seconds(20), GetParam()),
            ProcessEndWait::Outcome::Ended);
}

INSTANTIATE_TEST_SUITE_P(Methods, AProcessEndWait,
                         ::testing::Values(ProcessEndWait::Method::Automatic, ProcessEndWait::Method::Polling),
                         [](const ::testing::TestParamInfo<ProcessEndWait::Method>& row) {
                           // Any method other than Automatic is named "Polling". A third value in
                           // the list would need a name of its own, since test names must be
                           // unique.
                           return std::string(row.param == ProcessEndWait::Method::Automatic ? "ProcessDescriptor"
                                                                                             : "Polling");
                         });

}  // namespace
}  // namespace fotolode::bundle_tests
