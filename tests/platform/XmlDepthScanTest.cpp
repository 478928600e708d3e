#include <gtest/gtest.h>

#include <string>

#include "platform/XmlDepthScan.h"

namespace fotolode {
namespace {

std::string repeated(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

struct DepthCase {
  const char* name;
  std::string text;
  XmlDepth expected;
};

void PrintTo(const DepthCase& c, std::ostream* out) {
  *out << c.name;
}

class AnXmlDepthScan : public ::testing::TestWithParam<DepthCase> {};

// The bound for every row.
constexpr int kBound = 8;

TEST_P(AnXmlDepthScan, CountsTheElementsOpenAtOnce) {
  EXPECT_EQ(XmlDepthScan::measure(GetParam().text, kBound), GetParam().expected);
}

const std::string kProlog =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, AnXmlDepthScan,
    ::testing::Values(
        DepthCase{"AnOrdinaryPropertyList",
                  kProlog + "<plist version=\"1.0\"><dict><key>a &lt; b</key><string>x > y</string>"
                            "<key>n</key><array><integer>1</integer><true/></array></dict></plist>",
                  XmlDepth::Within},
        DepthCase{"NestedToTheBound", repeated("<array>", kBound) + repeated("</array>", kBound), XmlDepth::Within},
        DepthCase{"NestedOnePastTheBound", repeated("<array>", kBound + 1), XmlDepth::TooDeep},
        DepthCase{"ManySiblingsOneLevelDown", "<plist>" + repeated("<array></array><dict/>", 1000) + "</plist>",
                  XmlDepth::Within},
        DepthCase{"SelfClosingTagsWithBlanksAndAttributes", repeated("<array /><array a=\"b\"/>", 100),
                  XmlDepth::Within},
        DepthCase{"TagsInsideAComment", "<!-- " + repeated("<array>", 100) + " -->", XmlDepth::Within},
        DepthCase{"TagsInsideCdata", "<string><![CDATA[" + repeated("<array>", 100) + "]]></string>", XmlDepth::Within},
        // A comment's quotes are text; what follows it still counts.
        DepthCase{"AQuoteInACommentThenDeepTags", "<!-- \" -->" + repeated("<array>", kBound + 1), XmlDepth::TooDeep},
        // "<?>" is already complete: the tags after it are not part of it.
        DepthCase{"AnEmptyProcessingInstructionThenDeepTags", "<?>" + repeated("<array>", kBound + 1),
                  XmlDepth::TooDeep},
        DepthCase{"AnInstructionWithAGreaterThanSignBeforeItsEnd", "<?x a > b ?>" + repeated("<array>", kBound + 1),
                  XmlDepth::TooDeep},
        // Readers that skip quoted text and readers that do not would end these tags in different
        // places, one of them deep inside the nesting.
        DepthCase{"AQuotedSlashBeforeAGreaterThanSign", repeated("<array a=\"/>\">", kBound + 1), XmlDepth::Unclear},
        DepthCase{"AQuotedClosingTag", "<array a=\"></array>\">", XmlDepth::Unclear},
        DepthCase{"AnUnterminatedQuote", "<plist version=\"1.0>" + repeated("<array>", 3), XmlDepth::Unclear},
        DepthCase{"AnInternalDocumentTypeSubset", "<!DOCTYPE plist [ <!ELEMENT plist ANY> ]>", XmlDepth::Unclear},
        DepthCase{"AnOtherDeclaration", "<!ELEMENT plist ANY>", XmlDepth::Unclear},
        DepthCase{"AnUnterminatedComment", "<plist><!-- " + repeated("</array>", 3), XmlDepth::Unclear},
        DepthCase{"AnUnterminatedTag", "<plist><array", XmlDepth::Unclear},
        DepthCase{"ALessThanSignInsideATag", "<array <array>", XmlDepth::Unclear},
        // A closing tag never counts below zero, so stray ones cannot buy room for deeper nesting.
        DepthCase{"StrayClosingTagsFirst", repeated("</array>", 100) + repeated("<array>", kBound + 1),
                  XmlDepth::TooDeep}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace fotolode
