#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace fotolode::bundle_tests {

// A program the test starts and is sure to end: killed and collected when the object goes.
class ChildProcess {
 public:
  struct Options {
    std::vector<std::string> arguments;  // the program first
    // The whole environment of the child; none passes the test's own on.
    std::optional<std::vector<std::string>> environment;
    // Standard output and error both go here; none leaves them to the test's.
    std::filesystem::path output;
    // Run as this user and group (the test must be root to ask).
    std::optional<uid_t> user;
    std::optional<gid_t> group;
  };

  static ChildProcess start(const Options& options);
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ChildProcess(const ChildProcess&) = delete;
  ~ChildProcess();

  pid_t pid() const { return pid_; }
  // The exit status once the program has ended within `timeout`, else none; a program ended by
  // a signal answers 128 plus its number, as a shell would.
  std::optional<int> waitFor(std::chrono::milliseconds timeout);
  void kill();

 private:
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  pid_t pid_ = -1;
  std::optional<int> status_;
};

struct FinishedRun {
  std::optional<int> status;  // none when it did not end in time
  std::string output;
};

// Runs a program to its end (at most `timeout`), with what it wrote on either stream.
FinishedRun runToEnd(std::vector<std::string> arguments, std::chrono::milliseconds timeout = std::chrono::seconds(120));

std::string readText(const std::filesystem::path& file);
void writeText(const std::filesystem::path& file, const std::string& text);

// Waits until `condition` holds, at most `timeout`; whether it does.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace fotolode::bundle_tests
