#include "platform/XmlDepthScan.h"

#include <optional>

namespace fotolode {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

// The position of the '>' that ends the markup starting at `from` (just past its '<'), or none
// when that end is not beyond doubt: a '<' inside the markup, a quote not closed before the next
// '<' or '>', or no end at all. `terminator` is what must come right before the '>' ("?" for a
// processing instruction, whose "?>" may already be the "?" of its "<?"; "" for a tag).
std::optional<std::size_t> markupEnd(std::string_view text, std::size_t from, std::string_view terminator) {
  for (std::size_t at = from; at < text.size(); ++at) {
    char c = text[at];
    if (c == '"' || c == '\'') {
      std::size_t close = text.find(c, at + 1);
      if (close == kNone) return std::nullopt;
      if (text.substr(at + 1, close - at - 1).find_first_of("<>") != kNone) return std::nullopt;
      at = close;
    } else if (c == '<') {
      return std::nullopt;
    } else if (c == '>' && text.substr(from, at - from).ends_with(terminator)) {
      return at;
    }
  }
  return std::nullopt;
}

}  // namespace

XmlDepth XmlDepthScan::measure(std::string_view text, int maxDepth) {
  int depth = 0;
  std::size_t at = 0;
  for (;;) {
    std::size_t open = text.find('<', at);
    if (open == kNone) return XmlDepth::Within;
    std::string_view rest = text.substr(open);
    // Comments and CDATA end at their own terminator, whatever they hold, quotes included.
    if (rest.starts_with("<!--") || rest.starts_with("<![CDATA[")) {
      bool comment = rest.starts_with("<!--");
      std::string_view terminator = comment ? "-->" : "]]>";
      std::size_t end = text.find(terminator, open + (comment ? 4 : 9));
      if (end == kNone) return XmlDepth::Unclear;
      at = end + terminator.size();
      continue;
    }
    if (rest.starts_with("<?")) {
      auto end = markupEnd(text, open + 1, "?");
      if (!end) return XmlDepth::Unclear;
      at = *end + 1;
      continue;
    }
    if (rest.starts_with("<!")) {
      // Only the document type is expected here, and only without an internal subset, whose
      // declarations would end it in a place readers disagree on.
      if (!rest.starts_with("<!DOCTYPE")) return XmlDepth::Unclear;
      auto end = markupEnd(text, open + 1, "");
      if (!end || text.substr(open, *end - open).find('[') != kNone) return XmlDepth::Unclear;
      at = *end + 1;
      continue;
    }
    auto end = markupEnd(text, open + 1, "");
    if (!end) return XmlDepth::Unclear;
    if (rest.starts_with("</")) {
      if (depth > 0) --depth;
    } else if (text[*end - 1] != '/') {
      if (++depth > maxDepth) return XmlDepth::TooDeep;
    }
    at = *end + 1;
  }
}

}  // namespace fotolode
