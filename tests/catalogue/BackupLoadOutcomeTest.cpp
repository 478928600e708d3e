/*
 * Checks that a backup passes on the outcome its decoder reports and logs a problem once, however
 * often the content is asked for. Each row of the table gives the outcome set on an empty test
 * decoder and the exact log lines expected. Two tests run over each row, one starting with
 * background loads and the other with a direct request for the photo paths.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "TestDecoder.h"
#include "catalogue/BackupModel.h"
#include "platform/LogCapture.h"
#include "platform/NotificationCenter.h"

namespace fotolode {
namespace {

using fixtures::TestDecoder;

// One row: the outcome the decoder is told to give, and the log expected after all requests. A
// complete load expects an empty log.
struct OutcomeCase {
  const char* name;
  LoadOutcome outcome;
  std::vector<std::string> logged;
};

void PrintTo(const OutcomeCase& c, std::ostream* out) {
  *out << c.name;
}

class ABackupsLoadOutcome : public ::testing::TestWithParam<OutcomeCase> {
 protected:
  // The outcome is set before the decoder moves into the backup, so the first load already ends
  // with it.
  std::unique_ptr<BackupModel> backupOverDecoder() {
    auto decoder = std::make_unique<TestDecoder>("/backups/b", std::vector<TestDecoder::Photo>{});
    decoder->setOutcome(GetParam().outcome);
    return std::make_unique<BackupModel>("/backups/b", std::move(decoder), DecoderKind::iOS5, center_);
  }

  LogCapture log_;
  NotificationCenter center_;
};

TEST_P(ABackupsLoadOutcome, IsTheDecodersAndIsLoggedOnceUnlessComplete) {
  auto backup = backupOverDecoder();
  EXPECT_EQ(backup->loadOutcome().status, LoadStatus::NotLoaded);
  // Each load is waited for before the next is asked for, since a request made during a load would
  // start nothing. Three requests and the call for the paths below must still leave at most one
  // line.
  for (int load = 0; load < 3; ++load) {
    backup->prepareContent();
    backup->waitForLoad();
  }
  backup->imagePaths();
  LoadOutcome outcome = backup->loadOutcome();
  EXPECT_EQ(outcome.status, GetParam().outcome.status);
  EXPECT_EQ(outcome.file, GetParam().outcome.file);
  EXPECT_EQ(outcome.reason, GetParam().outcome.reason);
  EXPECT_EQ(log_.lines(), GetParam().logged);
}

// Here the direct request comes first and does the logging, so the background load after it must
// not repeat the line.
TEST_P(ABackupsLoadOutcome, IsLoggedOnceWhenThePhotosAreAskedForBeforeALoad) {
  auto backup = backupOverDecoder();
  backup->imagePaths();
  backup->prepareContent();
  backup->waitForLoad();
  EXPECT_EQ(backup->loadOutcome().status, GetParam().outcome.status);
  EXPECT_EQ(log_.lines(), GetParam().logged);
}

// A log line is made of the backup path, a phrase for the status, the file and the reason, joined
// by colons. The missing catalogue, for example, ends in "Manifest.mbdb: no such file".
INSTANTIATE_TEST_SUITE_P(
    Statuses, ABackupsLoadOutcome,
    ::testing::Values(
        OutcomeCase{"Complete", {LoadStatus::Complete, "/backups/b/Manifest.db", {}}, {}},
        OutcomeCase{"Truncated",
                    {LoadStatus::Truncated, "/backups/b/Manifest.mbdb", "the file ends inside record 3"},
                    {"catalogue of /backups/b: the catalogue ends early; the photos before that point are listed: "
                     "/backups/b/Manifest.mbdb: the file ends inside record 3"}},
        OutcomeCase{"Missing",
                    {LoadStatus::CatalogueMissing, "/backups/b/Manifest.mbdb", "no such file"},
                    {"catalogue of /backups/b: the catalogue is missing: /backups/b/Manifest.mbdb: no such file"}},
        OutcomeCase{"Damaged",
                    {LoadStatus::CatalogueDamaged, "/backups/b/Manifest.db", "not an SQLite database"},
                    {"catalogue of /backups/b: the catalogue cannot be read: /backups/b/Manifest.db: not an SQLite "
                     "database"}},
        OutcomeCase{
            "Encrypted",
            {LoadStatus::Encrypted, "/backups/b/Manifest.db", "needs its password"},
            {"catalogue of /backups/b: the catalogue is encrypted: /backups/b/Manifest.db: needs its password"}}),
    [](const ::testing::TestParamInfo<OutcomeCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace fotolode
