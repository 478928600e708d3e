#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace fotolode {

// One argument of a log line: text for "%@" (an absent value reads "(null)"), a number for "%d",
// "%ld" or "%u".
class LogArgument {
 public:
  LogArgument(std::string_view text) : text_(text) {}                                  // NOLINT
  LogArgument(const char* text) : text_(text) {}                                       // NOLINT
  LogArgument(const std::string& text) : text_(text) {}                                // NOLINT
  LogArgument(const std::optional<std::string>& text) : text_(text ? *text : "(null)") {}  // NOLINT
  LogArgument(const std::filesystem::path& path) : text_(path.string()) {}             // NOLINT
  LogArgument(std::int64_t number) : text_(std::to_string(number)) {}                  // NOLINT
  LogArgument(int number) : text_(std::to_string(number)) {}                           // NOLINT
  LogArgument(unsigned number) : text_(std::to_string(number)) {}                      // NOLINT
  LogArgument(std::uint64_t number) : text_(std::to_string(number)) {}                 // NOLINT

  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// The system log: single lines, printf-style, no levels. Each line goes to syslog(3) under the
// ident "Fotolode" and to standard error.
class SystemLog {
 public:
  using Sink = std::function<void(const std::string& line)>;

  // Fills "%@", "%d", "%ld", "%u" in order; "%%" is a percent sign.
  static std::string format(std::string_view pattern, std::initializer_list<LogArgument> arguments);
  static void write(std::string_view pattern, std::initializer_list<LogArgument> arguments);
  static void writeLine(const std::string& line);

  // While a sink is installed, lines go to it instead of syslog and standard error (tests).
  static void setSink(Sink sink);
  // Lines stop going to standard error (front ends whose standard error is part of their output).
  static void setEchoToStandardError(bool echo);
};

}  // namespace fotolode
