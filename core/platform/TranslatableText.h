#pragma once

#include <concepts>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/SystemLog.h"

// Marks a text of the core that the window shows a person, for the translators' template: lupdate
// reads it as QT_TRANSLATE_NOOP (the build passes -tr-function-alias), while the compiler sees
// only the text, so the core stays free of Qt and the command line keeps its English.
#define FOTOLODE_TEXT(context, text) text

namespace fotolode {

// A text for a person as the core hands it on: a marked text constant with its "%@" and numbers
// ("%ld", "%lu", "%d", "%u") still to be filled, and the arguments to fill them with. The window
// translates the constant, then each argument that is a text of its own, and fills them in; the
// command line and the log take english(), filled exactly as SystemLog::format fills a line.
class TranslatableText {
 public:
  // A name or a number as written, or a text of its own that is translated in turn.
  class Argument {
   public:
    template <typename Value>
    requires std::constructible_from<LogArgument, Value> Argument(Value&& value)
        : value_(LogArgument(std::forward<Value>(value)).text()) {}  // NOLINT
    Argument(TranslatableText text)                                  // NOLINT
        : text_(std::make_shared<const TranslatableText>(std::move(text))) {}

    // Empty where the argument is a text of its own.
    const std::string& value() const { return value_; }
    // None where the argument is a name or a number.
    const TranslatableText* text() const { return text_.get(); }
    std::string english() const { return text_ ? text_->english() : value_; }

    bool operator==(const Argument& other) const {
      if (!text_ || !other.text_) return !text_ && !other.text_ && value_ == other.value_;
      return *text_ == *other.text_;
    }

   private:
    std::string value_;
    std::shared_ptr<const TranslatableText> text_;
  };

  TranslatableText() = default;
  // A text constant with nothing to fill.
  TranslatableText(const char* format) : format_(format) {}  // NOLINT
  explicit TranslatableText(std::string_view format, std::vector<Argument> arguments = {})
      : format_(format), arguments_(std::move(arguments)) {}

  // A text the program did not write (the system's, a reader's, one from the backup): never
  // looked up and never read for placeholders, only shown as it is.
  static TranslatableText asWritten(std::string text);

  const std::string& format() const { return format_; }
  const std::vector<Argument>& arguments() const { return arguments_; }
  bool empty() const { return format_.empty(); }

  // The text in English, its arguments filled in order; "%%" is a percent sign.
  std::string english() const;

  bool operator==(const TranslatableText&) const = default;

 private:
  std::string format_;
  std::vector<Argument> arguments_;
};

}  // namespace fotolode
