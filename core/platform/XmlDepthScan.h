#pragma once

#include <string_view>

namespace fotolode {

enum class XmlDepth {
  Within,   // no point of the text has more elements open than the bound
  TooDeep,  // somewhere more are open
  Unclear,  // markup a reader could end in more than one place; no honest property list has it
};

// Measures how deeply the elements of an XML text nest without building anything, so that a text
// nested deeper than any reader of ours should recurse into is refused before a library parses it
// (the library's tree is freed recursively, and a few megabytes of nested arrays exhaust the
// stack). Comments, CDATA sections, processing instructions, the document type and self-closing
// tags are read as XML reads them. The count is never lower than the nesting a parser can reach:
// every element opened counts until a closing tag is seen, and markup whose end depends on how
// quotes are read (a quoted '<' or '>', an unterminated quote, an internal document type subset)
// is Unclear rather than guessed at.
class XmlDepthScan {
 public:
  static XmlDepth measure(std::string_view text, int maxDepth);
};

}  // namespace fotolode
