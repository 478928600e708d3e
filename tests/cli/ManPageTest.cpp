#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "CommandLine.h"

namespace fotolode::cli {
namespace {

// What a command prints on its standard output and standard error together.
std::string outputOf(const std::string& command) {
  std::string text;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return text;
  char buffer[4096];
  while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, got);
  ::pclose(pipe);
  return text;
}

// The page as man(1) formats it, with every warning groff gives about its markup.
class TheManPage : public ::testing::Test {
 protected:
  void SetUp() override {
    page_ = outputOf(std::string("MANWIDTH=200 man --warnings -E UTF-8 -l '") + FOTOLODE_MAN_PAGE + "' 2>/dev/null");
    warnings_ = outputOf(std::string("man --warnings -E UTF-8 -l '") + FOTOLODE_MAN_PAGE + "' 2>&1 >/dev/null");
  }
  std::string page_;
  std::string warnings_;
};

TEST_F(TheManPage, FormatsWithoutWarnings) {
  EXPECT_NE(page_.find("fotolode - list and export the photos"), std::string::npos) << page_;
  EXPECT_EQ(warnings_, "");
}

// A command or an option added to the tool and not to its page fails here.
TEST_F(TheManPage, NamesEveryCommandAndItsOptions) {
  for (const Command& command : commands()) {
    EXPECT_NE(page_.find("fotolode [--verbose] " + std::string(command.name)), std::string::npos) << command.name;
    std::string options(command.options);
    for (std::size_t at = options.find("--"); at != std::string::npos; at = options.find("--", at + 2)) {
      std::size_t end = options.find_first_of(" \n", at);
      std::string option = options.substr(at, end - at);
      EXPECT_NE(page_.find(option), std::string::npos) << command.name << " " << option;
    }
  }
}

}  // namespace
}  // namespace fotolode::cli
