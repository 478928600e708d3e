#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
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
    // Set on top of the environment the child gets, or removed where the value is none.
    std::vector<std::pair<std::string, std::optional<std::string>>> variables{};
    // Standard error alone goes here, apart from `output`.
    std::filesystem::path errors{};
    // The child's working folder; none leaves it the test's.
    std::filesystem::path workingFolder{};
    // The child runs in a mount namespace of its own in which this folder stands over /tmp. The
    // program is opened before, so that one lying under /tmp is still reached. Where the system
    // gives no such namespace the child ends with kNoMountNamespace.
    std::filesystem::path privateTmp{};
  };
  static constexpr int kNoMountNamespace = 125;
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
  // The child ignores SIGPIPE: one that writes to a pipe whose reader is gone must not die of it.
  static ChildProcess fork(const std::function<int()>& body);
  // As fork, but returns only once `body` has said through `ready` whether it got ready (or has
  // ended without a word); readied() answers what it said. What `body` holds when it says so
  // stays while it runs on.
  using Ready = std::function<void(bool)>;
  static ChildProcess forkUntilReady(const std::function<int(const Ready& ready)>& body);
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ChildProcess(const ChildProcess&) = delete;
  ~ChildProcess();

  pid_t pid() const { return pid_; }
  bool readied() const { return readied_; }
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
  ChildProcess(pid_t pid, int input, bool readied = false) : pid_(pid), input_(input), readied_(readied) {}
  static std::optional<int> shellStatus(const std::optional<Ending>& ending);
  // Collects the child's status if it has ended, or waits for it with `block`.
  bool collect(bool block);

  pid_t pid_ = -1;
  int input_ = -1;
  bool readied_ = false;
  std::optional<Ending> ending_;
};

// The id of a process that has ended, which therefore names none that runs (until the system
// gives it again).
pid_t endedProcessId();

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
