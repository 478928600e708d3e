/*
 * Checks how the tool takes its command line: the version, the help, the verbosity of its log and
 * the form of a failure under --json. Most tests call run in-process and compare the streams it
 * returns. Those about the log start the real program with runProgram, because log lines go to the
 * process's own standard error and not to the streams handed to the command. Expected help is
 * mostly drawn from the tool's own command table, so it follows changes made there.
 */
#include <gtest/gtest.h>

#include "BackupFixture.h"
#include "ChildProcess.h"
#include "CliRun.h"
#include "MbdbWriter.h"
#include "SampleImages.h"
#include "TemporaryFolder.h"
#include "platform/LogCapture.h"

namespace fotolode::cli {
namespace {

using fixtures::BackupFixture;
using fixtures::ChildProcess;
using fixtures::readText;
using fixtures::TemporaryFolder;

struct VersionCase {
  std::vector<std::string> arguments;
};

class TheVersion : public ::testing::TestWithParam<VersionCase> {};

TEST_P(TheVersion, IsTheProjectsAndGoesToStandardOutput) {
  CliRun result = run(GetParam().arguments);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, std::string("fotolode ") + FOTOLODE_PROJECT_VERSION + "\n");
  EXPECT_EQ(result.err, "");
}

// The last row shows that a global option in front does not keep the version from being printed.
INSTANTIATE_TEST_SUITE_P(Spellings, TheVersion,
                         ::testing::Values(VersionCase{{"--version"}}, VersionCase{{"-V"}},
                                           VersionCase{{"--verbose", "--version"}}));

class ACommandsHelp : public ::testing::TestWithParam<std::string> {
 protected:
  // The result of findCommand is dereferenced without a check, so each parameter has to name a
  // command it knows.
  const Command& command() const { return *findCommand(GetParam()); }
  void expectHelp(const CliRun& result) const {
    EXPECT_EQ(result.status, 0);
    // The help must open with the usage line and a blank line; the parts checked below may stand
    // anywhere after that.
    EXPECT_EQ(result.out.rfind("usage: fotolode " + std::string(command().usage) + "\n\n", 0), 0u) << result.out;
    // The first letter is left out of the search, so the help may write it in another case than
    // the command table does.
    EXPECT_NE(result.out.find(command().summary.substr(1)), std::string::npos);
    EXPECT_NE(result.out.find(command().options), std::string::npos);
    EXPECT_NE(result.out.find("-h, --help"), std::string::npos);
    EXPECT_EQ(result.err, "");
  }
};

// The folders in the last call do not exist, so a command that ran before its help was noticed
// would end with an error and fail the status check.
TEST_P(ACommandsHelp, IsPrintedForEveryWayOfAskingAndSucceeds) {
  expectHelp(run({GetParam(), "--help"}));
  expectHelp(run({GetParam(), "-h"}));
  expectHelp(run({"help", GetParam()}));
  // Asked for after other arguments, the help wins over running the command.
  expectHelp(run({GetParam(), "/no/such/backup", "/no/such/destination", "--help"}));
}

// This list is written by hand: a new command has to be added here, whereas the next test walks
// commands() and picks it up by itself.
INSTANTIATE_TEST_SUITE_P(EveryCommand, ACommandsHelp, ::testing::Values("devices", "photos", "export"));

TEST(TheCommandLinesHelp, ListsEveryCommandAndTheGlobalOptions) {
  CliRun result = run({"--help"});
  EXPECT_EQ(result.status, 0);
  for (const Command& command : commands()) {
    EXPECT_NE(result.out.find("fotolode " + std::string(command.usage)), std::string::npos) << command.name;
  }
  for (const char* option : {"--version", "--verbose", "--help"}) {
    EXPECT_NE(result.out.find(option), std::string::npos) << option;
  }
}

TEST(TheCommandLinesHelp, IsNotWhatAnArgumentAfterTheEndOfOptionsAsksFor) {
  // "--help" here names the backup folder, which is no backup.
  LogCapture log;
  // After "--" the word counts as a folder, so the command really runs and fails with status 1,
  // not with the status 2 of bad arguments. The empty standard output shows that no help was
  // printed.
  CliRun result = run({"photos", "--", "--help"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
}

// An iOS 5 backup, whose opening logs the informational "processing" line, beside a folder
// that is no backup, whose refusal logs a warning.
class TheLogOfACommand : public ::testing::Test {
 protected:
  // Runs after the members below are initialised, so root_, jpeg_ and notABackup_ are ready to use
  // here.
  TheLogOfACommand() {
    BackupFixture backup(root_.path() / "backup");
    backup.info(fixtures::infoPlist("Office iPad", "6.1.3", fixtures::utcDate(2013, 3, 1)));
    fixtures::writeContentFile(backup, "CameraRollDomain", "Media/DCIM/100APPLE/IMG_0001.JPG", jpeg_);
    // The record carries the real length of the content written above for the same domain and
    // path.
    fixtures::writeMbdb(backup, fixtures::MbdbWriter().record(
                                    fixtures::fileRecord("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0001.JPG",
                                                         jpeg_.size(), fixtures::utcDate(2013, 2, 1))));
    fixtures::writeManifestPlist(backup, PropertyList(false));
    backup_ = backup.path().string();
    // The folder is created but left empty, so what gets refused is its lack of an info.plist and
    // not a missing path.
    std::filesystem::create_directories(notABackup_);
  }

  // The device name and version repeat those given to the info plist in the constructor and have
  // to change with them.
  std::string processingLine() const { return "processing " + backup_ + " for Office iPad at version 6.1.3\n"; }
  std::string refusalLine() const {
    return "path: " + notABackup_.string() + " has no info.plist and is therefore not a valid backup\n";
  }

  TemporaryFolder root_;
  Bytes jpeg_ = fixtures::sampleJpeg(8, 8, 1);
  std::string backup_;
  // Built from root_, which must therefore stay declared before it, since members are initialised
  // in that order.
  std::filesystem::path notABackup_ = root_.path() / "empty";
};

TEST_F(TheLogOfACommand, KeepsInformationalLinesOffStandardError) {
  CliRun result = runProgram({"photos", backup_});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_NE(result.out.find("1 photo\n"), std::string::npos);
}

TEST_F(TheLogOfACommand, CopiesEveryLineToStandardErrorWhenVerbose) {
  // The option is accepted both before and after the command, with the same result.
  for (const auto& arguments : {std::vector<std::string>{"--verbose", "photos", backup_},
                                std::vector<std::string>{"photos", backup_, "--verbose"}}) {
    CliRun result = runProgram(arguments);
    EXPECT_EQ(result.status, 0);
    // Equality also shows that the line is written once and that nothing else joins it.
    EXPECT_EQ(result.err, processingLine());
  }
}

TEST_F(TheLogOfACommand, PutsWarningsOnStandardErrorAlways) {
  for (const auto& arguments : {std::vector<std::string>{"photos", notABackup_.string()},
                                std::vector<std::string>{"--verbose", "photos", notABackup_.string()}}) {
    CliRun result = runProgram(arguments);
    EXPECT_EQ(result.status, 1);
    // Searched for instead of compared whole, which leaves room for other lines beside the
    // refusal, such as the command's own message.
    EXPECT_NE(result.err.find(refusalLine()), std::string::npos) << result.err;
  }
}

struct JsonFailureCase {
  const char* name;
  std::vector<std::string> arguments;
  int status;
  // What standard error must hold, with its final newline; it may not be empty, since the test
  // cuts off the last character.
  std::string said;
};

class AFailureAskedForAsJson : public ::testing::TestWithParam<JsonFailureCase> {};

TEST_P(AFailureAskedForAsJson, IsOneDocumentOnStandardOutputBesideTheText) {
  CliRun result = run(GetParam().arguments);
  EXPECT_EQ(result.status, GetParam().status);
  EXPECT_EQ(result.err, GetParam().said);
  const std::string said = GetParam().said.substr(0, GetParam().said.size() - 1);
  // The braces and keys are written out by hand, and not taken from jsonError, so this pins the
  // document's layout. Only the quoting of the message is left to JsonWriter, which the two-line
  // message of the bad arguments needs for its inner newline.
  EXPECT_EQ(result.out, "{\"error\":" + JsonWriter().value(said).text() +
                            ",\"status\":" + std::to_string(GetParam().status) + "}\n");
}

// The rows cover both spellings of the option and the statuses 1 and 2. The last one spells out
// the usage of photos, so it has to change whenever that usage does.
INSTANTIATE_TEST_SUITE_P(
    Failures, AFailureAskedForAsJson,
    ::testing::Values(JsonFailureCase{"AMissingRoot",
                                      {"devices", "--root", "/nonexistent", "--json"},
                                      1,
                                      "fotolode devices: /nonexistent does not exist\n"},
                      JsonFailureCase{"AMissingBackupWithTheShortOption",
                                      {"photos", "/nonexistent", "-j"},
                                      1,
                                      "fotolode photos: /nonexistent does not exist\n"},
                      JsonFailureCase{
                          "BadArguments",
                          {"photos", "--json"},
                          2,
                          "fotolode photos: expects one backup folder\nusage: fotolode photos BACKUP_DIR "
                          "[--password-file FILE] [--album NAME] [--kind photo|video] [--bytes] [--json]\n"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(AFailureAskedForAsText, LeavesStandardOutputEmpty) {
  CliRun result = run({"devices", "--root", "/nonexistent"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
}

}  // namespace
}  // namespace fotolode::cli
