/*
 * Passes lines on to SystemLog up to the limit and counts the rest until finish reports their
 * number.
 */
#include "platform/LimitedLog.h"

namespace fotolode {

void LimitedLog::write(std::string_view pattern, std::initializer_list<LogArgument> arguments) {
  if (written_ < limit_) {
    ++written_;
    SystemLog::write(pattern, arguments);
  } else {
    ++left_;
  }
}

void LimitedLog::finish() {
  if (left_ == 0) return;
  SystemLog::write(suppressed_, {left_});
  left_ = 0;
}

}  // namespace fotolode
