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
  auto next = arguments_.begin();
  return SystemLog::fill(format_, [&] { return next == arguments_.end() ? std::string() : (next++)->english(); });
}

}  // namespace fotolode
