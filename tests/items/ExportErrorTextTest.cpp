/*
 * Builds export errors by five routes: from an errno, for missing bytes, by cancellation, from a
 * failure kind with its own text, and by wrapping an earlier error. The single parameterised test
 * compares the stored description and the English rendering of the translatable text with a
 * literal. Checking both against a literal, not against each other, also catches a wrong wording
 * that they share.
 */
#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "items/ExportError.h"
#include "items/ItemMessages.h"

namespace fotolode {
namespace {

// Every way an export error is made gives the command line's description and the window's text
// the same words.
struct ErrorCase {
  const char* name;
  ExportError error;
  std::string description;
};

// The error's first text becomes the argument of the new one, so it is read before describedAs
// replaces it: "No space left on device" ends up after "cannot make a temporary folder: ".
ExportError withPrefix() {
  ExportError error = ExportError::fromErrno(ENOSPC);
  error.describedAs(TranslatableText(item_messages::kNoPrivateFolder, {error.text}));
  return error;
}

class AnExportErrorsText : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(AnExportErrorsText, IsItsDescription) {
  EXPECT_EQ(GetParam().error.description, GetParam().description);
  EXPECT_EQ(GetParam().error.text.english(), GetParam().description);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AnExportErrorsText,
    ::testing::Values(
        ErrorCase{"FromTheSystem", ExportError::fromErrno(ENOSPC), "No space left on device"},
        ErrorCase{"NoBytes",
                  ExportError::noBytes(TranslatableText(item_messages::kNoDataFor, {"Media/DCIM/IMG_0001.JPG"})),
                  "the backup holds no data for Media/DCIM/IMG_0001.JPG"},
        ErrorCase{"Cancelled", ExportError::cancelled(), "not exported"},
        ErrorCase{"Described",
                  ExportError::described(ExportFailure::NotAFileName, EINVAL,
                                         TranslatableText(item_messages::kNotAFileName, {".."})),
                  "not a file name: .."},
        ErrorCase{"WithAPrefix", withPrefix(), "cannot make a temporary folder: No space left on device"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace fotolode
