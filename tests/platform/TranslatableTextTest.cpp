#include <string>

#include <gtest/gtest.h>

#include "platform/SystemLog.h"
#include "platform/TranslatableText.h"

namespace fotolode {
namespace {

// The English of a text is what the log would write of the same pattern and arguments, so that
// the command line reads exactly as it did before its texts could be translated.
struct EnglishCase {
  const char* name;
  TranslatableText text;
  std::string expected;
};

class ATranslatableTextInEnglish : public ::testing::TestWithParam<EnglishCase> {};

TEST_P(ATranslatableTextInEnglish, IsFilledAsTheLogFillsItsLines) {
  EXPECT_EQ(GetParam().text.english(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ATranslatableTextInEnglish,
    ::testing::Values(
        EnglishCase{"NothingToFill", TranslatableText("the catalogue is missing"), "the catalogue is missing"},
        EnglishCase{"AName", TranslatableText("not a file name: %@", {"../x.jpg"}), "not a file name: ../x.jpg"},
        EnglishCase{"NumbersAsWritten",
                    TranslatableText("%ld of %lu, %d and %u", {std::uint64_t{30000}, std::uint64_t{7}, -2, 5u}),
                    "30000 of 7, -2 and 5"},
        EnglishCase{"APercentSign", TranslatableText("100%% of %@", {"x"}), "100% of x"},
        EnglishCase{"TooFewArguments", TranslatableText("%@ and %@", {"one"}), "one and "},
        EnglishCase{"AnUnknownPlaceholderStays", TranslatableText("%s %@", {"x"}), "%s x"},
        EnglishCase{"ATextOfItsOwn",
                    TranslatableText("no temporary folder: %@", {TranslatableText("not a file name: %@", {"a"})}),
                    "no temporary folder: not a file name: a"},
        // Not ours: its own percent signs and placeholders are no business of the fill.
        EnglishCase{"AsWrittenIsNeverScanned", TranslatableText::asWritten("50%% done: %@ %ld"), "50%% done: %@ %ld"},
        EnglishCase{"AnArgumentIsNeverScanned", TranslatableText("%@", {"%@ %% %ld"}), "%@ %% %ld"},
        EnglishCase{"Empty", TranslatableText(), ""}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ATranslatableText, FillsAsSystemLogFormatDoes) {
  for (const char* pattern : {"%@: %@", "%ld %%", "a %u b %d c", "trailing %", "%lx %@"}) {
    EXPECT_EQ(TranslatableText(pattern, {"x", std::uint64_t{12}}).english(),
              SystemLog::format(pattern, {"x", std::uint64_t{12}}))
        << pattern;
  }
}

TEST(ATranslatableText, KeepsItsConstantAndArgumentsForTheWindow) {
  constexpr std::string_view kPattern = "no temporary folder: %@";
  const TranslatableText text(kPattern, {TranslatableText::asWritten("No such file")});
  EXPECT_EQ(text.format(), kPattern);
  ASSERT_EQ(text.arguments().size(), 1u);
  ASSERT_NE(text.arguments()[0].text(), nullptr);
  EXPECT_EQ(text.arguments()[0].text()->arguments()[0].value(), "No such file");
  EXPECT_EQ(text, TranslatableText(kPattern, {TranslatableText::asWritten("No such file")}));
  // The same words as a name rather than a text of their own are another argument.
  EXPECT_NE(text, TranslatableText(kPattern, {"No such file"}));
}

}  // namespace
}  // namespace fotolode
