// The updater's relaunch tool: relaunch BUNDLE PROCESS-ID starts the application in BUNDLE once
// the process PROCESS-ID has ended.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DetachedStart.h"
#include "OwnCopyRemoval.h"
#include "ProcessEndWait.h"
#include "RelaunchRequest.h"

namespace {

// A program that quits takes a moment; one that has not ended by now will not, and a second
// copy beside it would help nobody.
constexpr std::chrono::seconds kLongestWait{60};

int refuse(const std::string& line, int status) {
  std::fprintf(stderr, "relaunch: %s\n", line.c_str());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace fotolode::relaunch;
  // A running program needs its file no more: the copy goes whatever comes of the request.
  OwnCopyRemoval::removeIfPrivateCopy();
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  auto request = RelaunchRequest::parse(arguments);
  if (!request) return refuse(request.error(), 2);

  if (ProcessEndWait::waitForEnd(request->processId, kLongestWait) == ProcessEndWait::Outcome::TimedOut) {
    return refuse(
        "process " + std::to_string(request->processId) + " has not ended; not starting " + request->bundle.string(),
        1);
  }
  if (int error = DetachedStart::start(request->executable); error != 0) {
    return refuse("cannot start " + request->executable.string() + ": " + std::strerror(error), 1);
  }
  return 0;
}
