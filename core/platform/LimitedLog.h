#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/SystemLog.h"

namespace fotolode {

// Writes the first lines of one kind that a task logs and only counts the rest: a catalogue of
// millions of damaged records is told in a hundred lines and one count, not in millions of lines.
class LimitedLog {
 public:
  // `suppressed` is the pattern of the closing line, filled with the number of lines not written.
  LimitedLog(std::uint64_t limit, std::string_view suppressed) : limit_(limit), suppressed_(suppressed) {}
  LimitedLog(const LimitedLog&) = delete;
  LimitedLog& operator=(const LimitedLog&) = delete;

  void write(std::string_view pattern, std::initializer_list<LogArgument> arguments);
  // Writes the count of the lines left out, if any, once.
  void finish();

 private:
  std::uint64_t limit_;
  std::string suppressed_;
  std::uint64_t written_ = 0;
  std::uint64_t left_ = 0;
};

}  // namespace fotolode
