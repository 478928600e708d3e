/*
 * Turns printf-style patterns and typed arguments into single lines and delivers each one to the
 * installed sink, or else to syslog and, where the echo setting and the filter agree, to standard
 * error. Both write overloads format their text before taking the lock and then meet in writeLine,
 * which does the delivery. The sink, the filter and the echo setting are process-wide state behind
 * one mutex, so lines from several threads go out one at a time.
 */
#include "platform/SystemLog.h"

#include <cstdio>
#include <mutex>
#include <utility>

#include <syslog.h>

namespace fotolode {
namespace {

std::mutex& logMutex() {
  static std::mutex mutex;
  return mutex;
}

SystemLog::Sink& installedSink() {
  static SystemLog::Sink sink;
  return sink;
}

SystemLog::StandardErrorFilter& standardErrorFilter() {
  static SystemLog::StandardErrorFilter filter;
  return filter;
}

StandardErrorEcho& echoToStandardError() {
  static StandardErrorEcho echo = StandardErrorEcho::WarningsAndErrors;
  return echo;
}

// Reads the shared echo setting without locking; the caller must already hold logMutex().
bool echoesLocked(LogSeverity severity) {
  switch (echoToStandardError()) {
    case StandardErrorEcho::Nothing:
      return false;
    case StandardErrorEcho::WarningsAndErrors:
      return severity == LogSeverity::WarningOrError;
    case StandardErrorEcho::Everything:
      return true;
  }
  return true;
}

}  // namespace

std::string SystemLog::format(std::string_view pattern, std::initializer_list<LogArgument> arguments) {
  auto next = arguments.begin();
  return fill(pattern, [&] { return next == arguments.end() ? std::string() : (next++)->text(); });
}

std::string SystemLog::fill(std::string_view pattern, const std::function<std::string()>& nextArgument) {
  std::string line;
  line.reserve(pattern.size() + 64);
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    // A percent sign that ends the pattern has nothing to introduce and is kept as text.
    if (c != '%' || i + 1 == pattern.size()) {
      line.push_back(c);
      continue;
    }
    std::string_view rest = pattern.substr(i + 1);
    if (rest.front() == '%') {
      line.push_back('%');
      i += 1;
    } else if (rest.front() == '@' || rest.front() == 'd' || rest.front() == 'u') {
      line += nextArgument();
      i += 1;
    } else if (rest.substr(0, 2) == "ld" || rest.substr(0, 2) == "lu") {
      // Skips both letters here, and the loop's own increment skips the percent sign.
      line += nextArgument();
      i += 2;
    } else {
      // An unknown placeholder such as "%s" stays in the line as written and uses up no argument.
      line.push_back(c);
    }
  }
  return line;
}

void SystemLog::write(std::string_view pattern, std::initializer_list<LogArgument> arguments) {
  writeLine(format(pattern, arguments), LogSeverity::WarningOrError);
}

void SystemLog::write(LogSeverity severity, std::string_view pattern, std::initializer_list<LogArgument> arguments) {
  writeLine(format(pattern, arguments), severity);
}

void SystemLog::writeLine(const std::string& line, LogSeverity severity) {
  // Held until the line is delivered, so a sink or filter must not call back into SystemLog: it
  // would wait for this same mutex.
  std::lock_guard lock(logMutex());
  if (installedSink()) {
    installedSink()(line);
    return;
  }
  static const bool opened = [] {
    ::openlog("Fotolode", LOG_PID, LOG_USER);
    return true;
  }();
  (void)opened;
  ::syslog(severity == LogSeverity::Informational ? LOG_INFO : LOG_WARNING, "%s", line.c_str());
  // The filter is asked only about lines the echo setting lets through, after syslog has them.
  if (echoesLocked(severity) && (!standardErrorFilter() || standardErrorFilter()(line))) {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

void SystemLog::setSink(Sink sink) {
  std::lock_guard lock(logMutex());
  installedSink() = std::move(sink);
}

void SystemLog::setStandardErrorEcho(StandardErrorEcho echo) {
  std::lock_guard lock(logMutex());
  echoToStandardError() = echo;
}

StandardErrorEcho SystemLog::standardErrorEcho() {
  std::lock_guard lock(logMutex());
  return echoToStandardError();
}

void SystemLog::setStandardErrorFilter(StandardErrorFilter filter) {
  std::lock_guard lock(logMutex());
  standardErrorFilter() = std::move(filter);
}

void SystemLog::setEchoToStandardError(bool echo) {
  // True selects warnings and errors, so it does not bring back an earlier Everything.
  setStandardErrorEcho(echo ? StandardErrorEcho::WarningsAndErrors : StandardErrorEcho::Nothing);
}

}  // namespace fotolode
