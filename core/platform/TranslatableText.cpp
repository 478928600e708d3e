#include "platform/TranslatableText.h"

namespace fotolode {
namespace {

// Nothing but its one argument, so a text that is not ours is never scanned for placeholders.
constexpr std::string_view kAsWritten = "%@";

}  // namespace

TranslatableText TranslatableText::asWritten(std::string text) {
  return TranslatableText(kAsWritten, {std::move(text)});
}

std::string TranslatableText::english() const {
  // The same rules as SystemLog::format, for arguments that are texts of their own.
  std::string line;
  line.reserve(format_.size() + 64);
  auto next = arguments_.begin();
  auto take = [&] { return next == arguments_.end() ? std::string() : (next++)->english(); };
  const std::string_view pattern = format_;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c != '%' || i + 1 == pattern.size()) {
      line.push_back(c);
      continue;
    }
    const std::string_view rest = pattern.substr(i + 1);
    if (rest.front() == '%') {
      line.push_back('%');
      i += 1;
    } else if (rest.front() == '@' || rest.front() == 'd' || rest.front() == 'u') {
      line += take();
      i += 1;
    } else if (rest.substr(0, 2) == "ld" || rest.substr(0, 2) == "lu") {
      line += take();
      i += 2;
    } else {
      line.push_back(c);
    }
  }
  return line;
}

}  // namespace fotolode
