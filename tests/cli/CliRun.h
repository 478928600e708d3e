#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "CommandLine.h"
#include "JsonWriter.h"
#include "TemporaryFolder.h"

namespace fotolode::cli {

// One run of the tool in-process: its exit status and what it wrote to each stream.
struct CliRun {
  int status;
  std::string out;
  std::string err;
};

inline CliRun run(std::vector<std::string> arguments) {
  std::ostringstream out;
  std::ostringstream err;
  int status = runCommandLine(arguments, out, err);
  return {status, out.str(), err.str()};
}

// The document --json prints in place of its own when the command fails: what standard error
// said, and the exit status.
inline std::string jsonError(const std::string& said, int status) {
  JsonWriter json;
  json.beginObject().key("error").value(said).key("status").value(static_cast<std::int64_t>(status)).endObject();
  return json.text() + "\n";
}

// The real program in a process of its own, so that what reaches its standard error is seen.
inline CliRun runProgram(const std::vector<std::string>& arguments) {
  fixtures::TemporaryFolder streams;
  fixtures::ChildProcess::Options options;
  options.arguments = {FOTOLODE_CLI_PATH};
  options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
  options.output = streams.path() / "out";
  options.errors = streams.path() / "err";
  fixtures::ChildProcess program = fixtures::ChildProcess::start(options);
  const int status = program.wait().exitStatus.value_or(-1);
  return {status, fixtures::readText(streams.path() / "out"), fixtures::readText(streams.path() / "err")};
}

}  // namespace fotolode::cli
