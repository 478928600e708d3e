/*
 * Checks what the devices command prints as text and as JSON for a root holding three small
 * backups, then for an empty root, bad arguments and missing paths. The fixture writes two backups
 * of one device and one without a device name, so that grouping, order and null values show in the
 * exact output. Most tests run in-process; one starts the built program through a pipe to see that
 * it gives the same document. The missing-path cases also cover photos and export, which word that
 * failure in the same way.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "BackupFixture.h"
#include "CliRun.h"
#include "TemporaryFolder.h"
#include "platform/LogCapture.h"

namespace fotolode::cli {
namespace {

using fixtures::BackupFixture;
using fixtures::InfoPlist;
using fixtures::TemporaryFolder;
using fixtures::utcDate;

class TheDevicesCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    InfoPlist ipad = fixtures::infoPlist("Office iPad", "6.1.3", utcDate(2013, 5, 2, 9, 30));
    ipad.productType = "iPad3,4";
    // Only this backup gets a Manifest.plist saying it is encrypted; the other two have none and
    // are expected to come out as not encrypted.
    BackupFixture(root_.path() / "ipad-new")
        .info(ipad)
        .propertyListFile("Manifest.plist",
                          PropertyList(PropertyList::Dictionary{{"IsEncrypted", PropertyList(true)}}));
    // The same object is changed and written again, so both backups share the device name and
    // product type and must be grouped under one device.
    ipad.productVersion = "4.3.5";
    ipad.modified = utcDate(2011, 3, 1);
    BackupFixture(root_.path() / "ipad-old").info(ipad);
    // With no device name and no product type set, both are expected as null in the JSON.
    BackupFixture(root_.path() / "nameless").info(fixtures::infoPlist(std::nullopt, "3.1.3", utcDate(2010, 6, 1)));
  }

  LogCapture log_;
  TemporaryFolder root_;
};

TEST_F(TheDevicesCommand, PrintsTheCatalogueAsJsonInCatalogueOrder) {
  CliRun result = run({"devices", "--root", root_.path().string(), "--json"});
  const std::string root = root_.path().string();
  EXPECT_EQ(result.status, 0);
  // Comparing the whole document pins the order of the keys as well as that of the entries: the
  // newer backup comes first within its device, and the nameless device comes last. The decoder
  // follows from the version, with 6.1.3 giving iOS5Decoder and 4.3.5 giving iOS4Decoder. Times
  // show noon where utcDate was given no hour.
  EXPECT_EQ(result.out, "{\"root\":\"" + root +
                            "\",\"devices\":["
                            "{\"name\":\"Office iPad\",\"backups\":["
                            "{\"path\":\"" +
                            root +
                            "/ipad-new\",\"name\":\"May 2, 2013\",\"date\":\"2013-05-02T09:30:00Z\","
                            "\"deviceName\":\"Office iPad\",\"productVersion\":\"6.1.3\",\"decoder\":\"iOS5Decoder\","
                            "\"productType\":\"iPad3,4\",\"encrypted\":true},"
                            "{\"path\":\"" +
                            root +
                            "/ipad-old\",\"name\":\"March 1, 2011\",\"date\":\"2011-03-01T12:00:00Z\","
                            "\"deviceName\":\"Office iPad\",\"productVersion\":\"4.3.5\",\"decoder\":\"iOS4Decoder\","
                            "\"productType\":\"iPad3,4\",\"encrypted\":false}]},"
                            "{\"name\":null,\"backups\":["
                            "{\"path\":\"" +
                            root +
                            "/nameless\",\"name\":\"June 1, 2010\",\"date\":\"2010-06-01T12:00:00Z\","
                            "\"deviceName\":null,\"productVersion\":\"3.1.3\",\"decoder\":\"iOS3Decoder\","
                            "\"productType\":null,\"encrypted\":false}]}]}\n");
  // -j is --json.
  EXPECT_EQ(run({"devices", "--root", root_.path().string(), "-j"}).out, result.out);
}

TEST_F(TheDevicesCommand, PrintsOneLinePerDeviceAndOneIndentedLinePerBackup) {
  CliRun result = run({"devices", "--root=" + root_.path().string()});
  EXPECT_EQ(result.status, 0);
  // The text form writes the device name in capitals and shows only the last part of each backup's
  // path.
  EXPECT_EQ(result.out,
            "OFFICE IPAD\n"
            "  May 2, 2013  6.1.3  ipad-new\n"
            "  March 1, 2011  4.3.5  ipad-old\n"
            "(no device name)\n"
            "  June 1, 2010  3.1.3  nameless\n");
}

TEST(TheDevicesCommandOnAnEmptyRoot, PrintsNoDevicesAsJsonButFailsAsText) {
  TemporaryFolder empty;
  CliRun json = run({"devices", "--root", empty.path().string(), "--json"});
  // For a script an empty list is a valid answer, so the status is 0; the text form below treats
  // the same folder as a failure.
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.out, "{\"root\":\"" + empty.path().string() + "\",\"devices\":[]}\n");

  CliRun text = run({"devices", "--root", empty.path().string()});
  EXPECT_EQ(text.status, 1);
  EXPECT_EQ(text.out, "");
  // Only the first line is compared exactly; the advice after it is searched for the parts that
  // matter.
  EXPECT_EQ(text.err.substr(0, text.err.find('\n')), "No backup folders found");
  // It says where it really looked.
  EXPECT_NE(text.err.find("It looked in " + empty.path().string() + "."), std::string::npos) << text.err;
  EXPECT_EQ(text.err.find("Backups/"), std::string::npos) << text.err;
}

TEST(TheCommandLine, AnswersBadArgumentsWithAUsageLineAndStatusTwo) {
  // In order: no command at all, an unknown command, an unknown option, an option without its
  // value, one argument too many, and a value given to an option that takes none.
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{{},
                                                                                         {"frobnicate"},
                                                                                         {"devices", "--bogus"},
                                                                                         {"devices", "--root"},
                                                                                         {"devices", "extra"},
                                                                                         {"devices", "--json=yes"}}) {
    CliRun result = run(arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("usage: fotolode"), std::string::npos);
  }
  // The same usage text is no error when it is asked for.
  EXPECT_EQ(run({"--help"}).status, 0);
}

TEST(TheFotolodeProgram, RunsTheCommandLine) {
  TemporaryFolder empty;
  // The path is wrapped in single quotes for the shell, which holds as long as the path contains
  // no single quote itself.
  std::string command = std::string(FOTOLODE_CLI_PATH) + " devices --json --root '" + empty.path().string() + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[512] = {};
  // One call is enough, because fread goes on until it has the wanted count or reaches the end;
  // the output must fit in 511 bytes.
  std::size_t got = std::fread(buffer, 1, sizeof buffer - 1, pipe);
  // The value is the wait status of the shell, and 0 means a normal end with exit status 0.
  EXPECT_EQ(::pclose(pipe), 0);
  EXPECT_EQ(std::string(buffer, got), "{\"root\":\"" + empty.path().string() + "\",\"devices\":[]}\n");
}

struct MissingPathCase {
  const char* name;
  std::vector<std::string> arguments;  // "MISSING" stands for the path that is not there
  const char* command;
};

class AMissingPath : public ::testing::TestWithParam<MissingPathCase> {};

// A mistyped path is named as missing, not as a backup without an info.plist.
TEST_P(AMissingPath, IsSaidNotToExist) {
  LogCapture log;
  TemporaryFolder folder;
  // Never created, although its parent exists, so only the last part of the path is missing.
  const std::string missing = (folder.path() / "nonexistent").string();
  std::vector<std::string> arguments;
  for (const auto& argument : GetParam().arguments) arguments.push_back(argument == "MISSING" ? missing : argument);
  // An export also needs a destination; with it the arguments are complete, and the missing backup
  // is what the command has to report.
  if (std::string(GetParam().command) == "export") arguments.push_back((folder.path() / "out").string());
  CliRun result = run(arguments);
  EXPECT_NE(result.status, 0);
  // Equality leaves no room for a second message beside this line.
  EXPECT_EQ(result.err, "fotolode " + std::string(GetParam().command) + ": " + missing + " does not exist\n");
  EXPECT_EQ(result.err.find("info.plist"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Commands, AMissingPath,
                         ::testing::Values(MissingPathCase{"Devices", {"devices", "--root", "MISSING"}, "devices"},
                                           MissingPathCase{"Photos", {"photos", "MISSING"}, "photos"},
                                           MissingPathCase{"Export", {"export", "MISSING"}, "export"}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace fotolode::cli
