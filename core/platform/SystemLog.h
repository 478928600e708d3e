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
  LogArgument(std::string_view text) : text_(text) {}                                      // NOLINT
  LogArgument(const char* text) : text_(text) {}                                           // NOLINT
  LogArgument(const std::string& text) : text_(text) {}                                    // NOLINT
  LogArgument(const std::optional<std::string>& text) : text_(text ? *text : "(null)") {}  // NOLINT
  LogArgument(const std::filesystem::path& path) : text_(path.string()) {}                 // NOLINT
  LogArgument(std::int64_t number) : text_(std::to_string(number)) {}                      // NOLINT
  LogArgument(int number) : text_(std::to_string(number)) {}                               // NOLINT
  LogArgument(unsigned number) : text_(std::to_string(number)) {}                          // NOLINT
  LogArgument(std::uint64_t number) : text_(std::to_string(number)) {}                     // NOLINT

  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// How much a line matters: informational lines say what the system is doing; warnings and errors
// say that something is missing, damaged or failed.
enum class LogSeverity { Informational, WarningOrError };

// Which lines standard error carries besides the system log.
enum class StandardErrorEcho { Nothing, WarningsAndErrors, Everything };

// The system log: single lines, printf-style. Each line goes to syslog(3) under the ident
// "Fotolode"; standard error carries warnings and errors, or what setStandardErrorEcho chooses.
// A line's text is the same wherever it goes; its severity only decides where.
class SystemLog {
 public:
  using Sink = std::function<void(const std::string& line)>;
  // Answers whether standard error carries a line it would carry by the echo setting.
  using StandardErrorFilter = std::function<bool(const std::string& line)>;

  // Fills "%@", "%d", "%ld", "%u" in order; "%%" is a percent sign.
  static std::string format(std::string_view pattern, std::initializer_list<LogArgument> arguments);
  // The same filling, each placeholder's text asked of `nextArgument` in turn (an empty text once
  // there are none left): one rule for every English line, logged or shown.
  static std::string fill(std::string_view pattern, const std::function<std::string()>& nextArgument);
  // A warning or an error.
  static void write(std::string_view pattern, std::initializer_list<LogArgument> arguments);
  static void write(LogSeverity severity, std::string_view pattern, std::initializer_list<LogArgument> arguments);
  static void writeLine(const std::string& line, LogSeverity severity = LogSeverity::WarningOrError);

  // While a sink is installed, lines of every severity go to it instead of syslog and standard
  // error (tests).
  static void setSink(Sink sink);
  static void setStandardErrorEcho(StandardErrorEcho echo);
  static StandardErrorEcho standardErrorEcho();
  // Lines stop going to standard error, or go again as by default (front ends whose standard
  // error is part of their output).
  static void setEchoToStandardError(bool echo);
  // Lines the filter refuses still reach the system log but not standard error: a front end that
  // tells of them itself, in its own words, says each once. None lets every line through.
  static void setStandardErrorFilter(StandardErrorFilter filter);
};

}  // namespace fotolode
