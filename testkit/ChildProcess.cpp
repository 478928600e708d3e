/*
 * Runs programs or functions of the test in child processes and collects how they ended. start,
 * fork and forkUntilReady hand back an object that holds the child's pid and perhaps the write end
 * of its input pipe. The ways of waiting meet in collect, which stores the end in ending_; from
 * then on no signal goes to that pid, since the system may have given it to another process. A pid
 * of -1 marks a child that was not started or an object moved from.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fotolode::fixtures {
namespace {

// exec wants a list of pointers closed by a null one. They point into texts, which must therefore
// outlive the result and stay unchanged.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The test's own environment, or the one the options give, with the options' variables over it.
std::vector<std::string> environmentOf(const ChildProcess::Options& options) {
  std::vector<std::string> environment;
  if (options.environment) environment = *options.environment;
  else
    for (char** variable = environ; *variable; ++variable) environment.emplace_back(*variable);
  for (const auto& variable : options.variables) {
    // Not a structured binding: clang 14 cannot capture one in the lambda.
    const std::string prefix = variable.first + "=";
    // Older entries go first, so the name appears once. The = in the prefix keeps longer names
    // apart: setting PATH leaves PATH_INFO=x alone. A variable without a value is just removed.
    std::erase_if(environment, [&](const std::string& entry) { return entry.rfind(prefix, 0) == 0; });
    if (variable.second) environment.push_back(prefix + *variable.second);
  }
  return environment;
}

// Points each of `streams` at `file`, made anew; only system calls, for a forked child.
bool sendTo(const std::string& file, std::initializer_list<int> streams) {
  int opened = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (opened < 0) return false;
  for (int stream : streams)
    if (::dup2(opened, stream) < 0) return false;
  return true;
}

ChildProcess::Ending endingOf(int status) {
  ChildProcess::Ending ending;
  if (WIFEXITED(status)) ending.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) ending.signal = WTERMSIG(status);
  return ending;
}

}  // namespace

// Failure up to the fork gives a pid of -1. In the child it shows as an exit status: 127 when the
// program cannot be run, 125 when the private /tmp cannot be made, 126 for other preparations.
ChildProcess ChildProcess::start(const Options& options, Input input) {
  // Everything the child needs is made before the fork: after it only system calls are safe.
  std::vector<std::string> arguments = options.arguments;
  std::vector<char*> argv = pointersTo(arguments);
  const bool ownEnvironment = options.environment || !options.variables.empty();
  std::vector<std::string> environment = environmentOf(options);
  std::vector<char*> envp = pointersTo(environment);
  char** childEnvironment = ownEnvironment ? envp.data() : environ;
  std::string output = options.output.string();
  std::string errors = options.errors.string();
  std::string workingFolder = options.workingFolder.string();
  std::string privateTmp = options.privateTmp.string();
  const bool piped = input == Input::Piped;
  int ends[2] = {-1, -1};
  // Close-on-exec matters for the write end: a program that inherited it would hold its own input
  // open and never read to the end.
  if (piped && ::pipe2(ends, O_CLOEXEC) != 0) return ChildProcess(-1, -1);
  int program = -1;
  if (!privateTmp.empty() && (program = ::open(argv[0], O_RDONLY | O_CLOEXEC)) < 0) {
    if (piped) {
      ::close(ends[0]);
      ::close(ends[1]);
    }
    return ChildProcess(-1, -1);
  }

  pid_t pid = ::fork();
  if (pid == 0) {
    if (piped && ::dup2(ends[0], STDIN_FILENO) < 0) ::_exit(126);
    if (!output.empty() && !sendTo(output, {STDOUT_FILENO, STDERR_FILENO})) ::_exit(126);
    if (!errors.empty() && !sendTo(errors, {STDERR_FILENO})) ::_exit(126);
    if (!workingFolder.empty() && ::chdir(workingFolder.c_str()) != 0) ::_exit(126);
    // The order counts: a namespace of its own, then mounts made private so that nothing spreads
    // back to the system's, then the folder over /tmp. It all needs privileges, so it precedes the
    // change of user.
    if (!privateTmp.empty() &&
        (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
         ::mount(privateTmp.c_str(), "/tmp", nullptr, MS_BIND, nullptr) != 0)) {
      ::_exit(kNoMountNamespace);
    }
    // Groups change before the user: once setuid has given up root, setgroups and setgid would be
    // refused.
    if (options.group) {
      gid_t group = *options.group;
      if (::setgroups(1, &group) != 0 || ::setgid(group) != 0) ::_exit(126);
    }
    if (options.user && ::setuid(*options.user) != 0) ::_exit(126);
    // Only execvp searches PATH; with a changed environment or a private /tmp, the first argument
    // is taken as a path.
    if (program >= 0) ::fexecve(program, argv.data(), childEnvironment);
    else if (ownEnvironment) ::execve(argv[0], argv.data(), childEnvironment);
    else ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  if (piped) ::close(ends[0]);
  if (program >= 0) ::close(program);
  return ChildProcess(pid, ends[1]);
}

ChildProcess ChildProcess::fork(const std::function<int()>& body) {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGPIPE, SIG_IGN);
    std::_Exit(body());
  }
  return ChildProcess(pid, -1);
}

ChildProcess ChildProcess::forkUntilReady(const std::function<int(const Ready& ready)>& body) {
  int ends[2] = {-1, -1};
  if (::pipe2(ends, O_CLOEXEC) != 0) return ChildProcess(-1, -1);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGPIPE, SIG_IGN);
    ::close(ends[0]);
    // To be called once at most: the pipe is closed after the word, so a second write would fail
    // and end the child with 126.
    Ready ready = [&](bool readied) {
      char word = readied ? 'y' : 'n';
      if (::write(ends[1], &word, 1) != 1) std::_Exit(126);
      ::close(ends[1]);
    };
    std::_Exit(body(ready));
  }
  ::close(ends[1]);
  char word = 0;
  ssize_t got = 0;
  // Blocks until the word comes or the child ends without one. The second case reads 0 bytes, but
  // only because this process has closed its own write end just above.
  while ((got = ::read(ends[0], &word, 1)) < 0 && errno == EINTR) {
  }
  ::close(ends[0]);
  return ChildProcess(pid, -1, pid > 0 && got == 1 && word == 'y');
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      input_(std::exchange(other.input_, -1)),
      readied_(other.readied_),
      ending_(other.ending_) {}

ChildProcess::~ChildProcess() {
  closeInput();
  kill();
}

void ChildProcess::closeInput() {
  if (input_ >= 0) ::close(std::exchange(input_, -1));
}

void ChildProcess::signal(int number) {
  // Given -1, ::kill would reach every process the test may signal.
  if (pid_ > 0 && !ending_) ::kill(pid_, number);
}

bool ChildProcess::collect(bool block) {
  if (ending_) return true;
  if (pid_ <= 0) return false;
  int status = 0;
  pid_t ended = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
  if (ended == pid_) ending_ = endingOf(status);
  return ending_.has_value();
}

ChildProcess::Ending ChildProcess::wait() {
  collect(true);
  return ending_.value_or(Ending{});
}

std::optional<ChildProcess::Ending> ChildProcess::ended() {
  collect(false);
  return ending_;
}

std::optional<int> ChildProcess::shellStatus(const std::optional<Ending>& ending) {
  if (!ending) return std::nullopt;
  if (ending->exitStatus) return *ending->exitStatus;
  if (ending->signal) return 128 + *ending->signal;
  return -1;
}

std::optional<int> ChildProcess::waitFor(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // Looks once before the clock, so even a timeout of 0 finds a child that has ended. After the
  // timeout the child runs on.
  while (!collect(false)) {
    if (pid_ <= 0 || std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return shellStatus(ending_);
}

void ChildProcess::kill() {
  if (pid_ <= 0 || ending_) return;
  ::kill(pid_, SIGKILL);
  collect(true);
}

pid_t endedProcessId() {
  ChildProcess child = ChildProcess::fork([] { return 0; });
  // Until it is collected, an ended child keeps its id as a zombie.
  child.wait();
  return child.pid();
}

FinishedRun runToEnd(std::vector<std::string> arguments, std::chrono::milliseconds timeout) {
  char pattern[] = "/tmp/fotolode-run-XXXXXX";
  int file = ::mkstemp(pattern);
  if (file >= 0) ::close(file);
  ChildProcess::Options options;
  options.arguments = std::move(arguments);
  options.output = pattern;
  ChildProcess child = ChildProcess::start(options);
  std::optional<int> status = child.waitFor(timeout);
  // Does nothing after a regular end; after a timeout it stops the child before its output is
  // read.
  child.kill();
  FinishedRun run{status, readText(pattern)};
  ::unlink(pattern);
  return run;
}

// A file that cannot be opened reads as empty text.
std::string readText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeText(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

}  // namespace fotolode::fixtures
