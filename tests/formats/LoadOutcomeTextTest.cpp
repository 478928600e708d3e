#include <string>

#include <gtest/gtest.h>

#include "formats/LoadOutcome.h"

namespace fotolode {
namespace {

// A load's outcome reads as it always has: its state, then the file, then the reason.
struct OutcomeCase {
  const char* name;
  LoadOutcome outcome;
  std::string expected;
};

class ALoadOutcomesText : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(ALoadOutcomesText, ReadsAsBeforeInEnglish) {
  EXPECT_EQ(GetParam().outcome.describe(), GetParam().expected);
  EXPECT_EQ(GetParam().outcome.text().english(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ALoadOutcomesText,
    ::testing::Values(OutcomeCase{"NotLoaded", {LoadStatus::NotLoaded, {}, {}}, "the catalogue has not been read"},
                      OutcomeCase{"Complete", {LoadStatus::Complete, {}, {}}, "the catalogue was read"},
                      OutcomeCase{
                          "Truncated",
                          {LoadStatus::Truncated, "/b/Manifest.mbdb", "ends inside record 12"},
                          "the catalogue ends early; the photos before that point are listed: /b/Manifest.mbdb: ends "
                          "inside record 12"},
                      OutcomeCase{"MissingWithItsFile",
                                  {LoadStatus::CatalogueMissing, "/b/Manifest.db", {}},
                                  "the catalogue is missing: /b/Manifest.db"},
                      OutcomeCase{"DamagedWithAReasonOnly",
                                  {LoadStatus::CatalogueDamaged, {}, "not an SQLite database"},
                                  "the catalogue cannot be read: not an SQLite database"},
                      // A file name from the backup with percent signs in it is shown as it is.
                      OutcomeCase{"APercentInTheFile",
                                  {LoadStatus::Encrypted, "/b/100%@.db", "%ld"},
                                  "the catalogue is encrypted: /b/100%@.db: %ld"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace fotolode
