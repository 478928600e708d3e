#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace fotolode::fixtures {

// A process the test starts and is sure to end: killed and collected when the object goes. It
// runs a program, or a function of the test in a forked copy of the test itself.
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
  // The child's standard input: the test's own, or a pipe the test writes to through input().
  enum class Input { Inherited, Piped };

  // How the process ended: with an exit status, or by a signal.
  struct Ending {
    std::optional<int> exitStatus;
    std::optional<int> signal;
  };

  static ChildProcess start(const Options& options, Input input = Input::Inherited);
  // Runs `body` in a forked copy of this process, which then ends with the status `body` returns
  // and runs no exit handlers of the test's.
  static ChildProcess fork(const std::function<int()>& body);
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ChildProcess(const ChildProcess&) = delete;
  ~ChildProcess();

  pid_t pid() const { return pid_; }
  // The write end of the child's standard input when it is Input::Piped; else -1.
  int input() const { return input_; }
  // Ends the child's standard input.
  void closeInput();
  void signal(int number);

  // Waits for the end, however long it takes.
  Ending wait();
  // The end, when it has come; does not wait.
  std::optional<Ending> ended();
  // The exit status once the program has ended within `timeout`, else none; a program ended by
  // a signal answers 128 plus its number, as a shell would.
  std::optional<int> waitFor(std::chrono::milliseconds timeout);
  void kill();

 private:
  ChildProcess(pid_t pid, int input) : pid_(pid), input_(input) {}
  static std::optional<int> shellStatus(const std::optional<Ending>& ending);
  // Collects the child's status if it has ended, or waits for it with `block`.
  bool collect(bool block);

  pid_t pid_ = -1;
  int input_ = -1;
  std::optional<Ending> ending_;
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

}  // namespace fotolode::fixtures
