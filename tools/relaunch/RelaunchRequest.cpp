/*
 * Turns the tool's two arguments into a request, checking the process id before the bundle is
 * looked at. Each refusal returns its own message, and the request is filled completely before it
 * is returned.
 */
#include "RelaunchRequest.h"

#include <limits>
#include <system_error>

#include <unistd.h>

#include "bundle/ApplicationBundle.h"

namespace fotolode::relaunch {

bool RelaunchRequest::parseProcessId(const std::string& text, pid_t& processId) {
  if (text.empty()) return false;
  long long value = 0;
  for (char digit : text) {
    if (digit < '0' || digit > '9') return false;
    value = value * 10 + (digit - '0');
    // Testing after each digit stops long input before value can overflow: with a 32-bit pid_t,
    // "2147483648" is refused at its tenth digit.
    if (value > std::numeric_limits<pid_t>::max()) return false;
  }
  // Zero, also written "000", is no single process: kill would take it as the caller's own process
  // group.
  if (value == 0) return false;
  processId = static_cast<pid_t>(value);
  return true;
}

Result<RelaunchRequest, std::string> RelaunchRequest::parse(const std::vector<std::string>& arguments) {
  if (arguments.size() != 2) return std::string("usage: relaunch BUNDLE PROCESS-ID");
  RelaunchRequest request;
  if (!parseProcessId(arguments[1], request.processId)) {
    return "not a process id: \"" + arguments[1] + "\"";
  }
  std::error_code error;
  std::filesystem::path bundlePath = std::filesystem::absolute(arguments[0], error);
  if (error || arguments[0].empty()) return "not an application bundle: \"" + arguments[0] + "\"";
  std::optional<ApplicationBundle> bundle = ApplicationBundle::at(bundlePath);
  if (!bundle) return "not an application bundle: \"" + arguments[0] + "\"";
  std::optional<std::filesystem::path> executable = bundle->executablePath();
  // symlink_status does not follow links, so an executable that is itself a symbolic link is
  // refused.
  if (!executable ||
      std::filesystem::symlink_status(*executable, error).type() != std::filesystem::file_type::regular ||
      ::access(executable->c_str(), X_OK) != 0) {
    return "no executable in the bundle: \"" + arguments[0] + "\"";
  }
  request.bundle = bundle->bundlePath();
  request.executable = *executable;
  return request;
}

}  // namespace fotolode::relaunch
