#include "ChildProcess.h"

#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fotolode::bundle_tests {
namespace {

std::vector<char*> pointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

int shellStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

ChildProcess ChildProcess::start(const Options& options) {
  // Everything the child needs is made before the fork: after it only system calls are safe.
  std::vector<std::string> arguments = options.arguments;
  std::vector<char*> argv = pointersTo(arguments);
  std::vector<std::string> environment = options.environment.value_or(std::vector<std::string>{});
  std::vector<char*> envp = pointersTo(environment);
  std::string output = options.output.string();

  pid_t pid = ::fork();
  if (pid == 0) {
    if (!output.empty()) {
      int file = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (file < 0) ::_exit(126);
      ::dup2(file, 1);
      ::dup2(file, 2);
    }
    if (options.group) {
      gid_t group = *options.group;
      if (::setgroups(1, &group) != 0 || ::setgid(group) != 0) ::_exit(126);
    }
    if (options.user && ::setuid(*options.user) != 0) ::_exit(126);
    if (options.environment) ::execve(argv[0], argv.data(), envp.data());
    else ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  return ChildProcess(pid);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), status_(other.status_) {}

ChildProcess::~ChildProcess() {
  kill();
}

std::optional<int> ChildProcess::waitFor(std::chrono::milliseconds timeout) {
  if (status_ || pid_ <= 0) return status_;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    int status = 0;
    pid_t ended = ::waitpid(pid_, &status, WNOHANG);
    if (ended == pid_) {
      status_ = shellStatus(status);
      return status_;
    }
    if (ended < 0 || std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void ChildProcess::kill() {
  if (pid_ <= 0 || status_) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  if (::waitpid(pid_, &status, 0) == pid_) status_ = shellStatus(status);
}

FinishedRun runToEnd(std::vector<std::string> arguments, std::chrono::milliseconds timeout) {
  char pattern[] = "/tmp/fotolode-run-XXXXXX";
  int file = ::mkstemp(pattern);
  if (file >= 0) ::close(file);
  ChildProcess child = ChildProcess::start({std::move(arguments), std::nullopt, pattern, std::nullopt, std::nullopt});
  std::optional<int> status = child.waitFor(timeout);
  child.kill();
  FinishedRun run{status, readText(pattern)};
  ::unlink(pattern);
  return run;
}

std::string readText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeText(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

}  // namespace fotolode::bundle_tests
