/*
 * Runs the bash completion script in a real bash and compares what it offers with expected lists.
 * completions() turns the typed words into a shell command, runs it through popen and splits what
 * it prints into a vector, and each test here goes through it. Since vectors are compared, the
 * order of the offers counts as well as their text. The folder tests create real folders first,
 * because those offers depend on what is on disk.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <sstream>

#include "CommandLine.h"
#include "TemporaryFolder.h"

namespace fotolode::cli {
namespace {

// Puts the argument in single quotes, so the shell that popen starts leaves spaces, dollar signs
// and backslashes in it alone. An empty argument becomes '' and so stays a word of its own, which
// the cases with an empty last word need.
std::string quoted(const std::string& argument) {
  std::string out = "'";
  // A single quote cannot stand inside single quotes, so the quoting is closed, an escaped quote
  // written and the quoting opened again: it's becomes 'it'\''s'.
  for (char c : argument) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// What bash offers for a command line whose last word is being typed, one offer a line.
std::vector<std::string> completions(const std::vector<std::string>& words) {
  // After the -c text, the word completion becomes $0 and the script's path $1; once that is
  // sourced and shifted away, "$@" holds just the typed words. Bash fills COMP_WORDS and
  // COMP_CWORD itself only during a real completion, so they are set by hand: for fotolode and ph,
  // $# is 2 and COMP_CWORD is 1. --norc and --noprofile keep the user's own startup files out of
  // the result.
  std::string command =
      "bash --norc --noprofile -c 'source \"$1\"; shift; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); _fotolode; "
      "printf \"%s\\n\" \"${COMPREPLY[@]}\"' completion " +
      quoted(FOTOLODE_COMPLETION_SCRIPT);
  for (const std::string& word : words) command += " " + quoted(word);
  std::vector<std::string> offers;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return offers;
  std::string text;
  char buffer[4096];
  while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, got);
  ::pclose(pipe);
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // With COMPREPLY empty, printf still prints its format once, as a blank line. Dropping it
    // makes "no offers" an empty vector instead of one empty string.
    if (!line.empty()) offers.push_back(line);
  }
  return offers;
}

struct CompletionCase {
  const char* name;
  // Begins with the program's name, as COMP_WORDS does, and ends with the word being typed, which
  // is empty when the cursor stands after a space.
  std::vector<std::string> words;
  std::vector<std::string> expected;
};

void PrintTo(const CompletionCase& c, std::ostream* out) {
  *out << c.name;
}

class TheBashCompletion : public ::testing::TestWithParam<CompletionCase> {};

TEST_P(TheBashCompletion, OffersWhatFitsTheWordBeingTyped) {
  EXPECT_EQ(completions(GetParam().words), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TheBashCompletion,
    ::testing::Values(CompletionCase{"every command", {"fotolode", ""}, {"devices", "photos", "export", "help"}},
                      CompletionCase{"a command begun", {"fotolode", "ph"}, {"photos"}},
                      CompletionCase{"the global options", {"fotolode", "--ver"}, {"--version", "--verbose"}},
                      CompletionCase{"a command's options",
                                     {"fotolode", "devices", "--"},
                                     {"--root", "--json", "--verbose", "--help"}},
                      CompletionCase{"the commands help knows", {"fotolode", "help", "ex"}, {"export"}},
                      CompletionCase{"nothing once the folders are given", {"fotolode", "photos", "/backup", ""}, {}},
                      CompletionCase{"the device options", {"fotolode", "photos", "--dev"}, {"--device"}},
                      CompletionCase{"nothing once a device's destination is given",
                                     {"fotolode", "export", "--device", "iPhone", "/out", ""},
                                     {}},
                      CompletionCase{"the options after an option's value",
                                     {"fotolode", "devices", "--root", "/r", "--j"},
                                     {"--json"}}),
    [](const auto& testCase) {
      // GoogleTest takes only ASCII letters, digits and underscores in these names, so "a
      // command's options" becomes a_command_s_options. The cast matters because isalnum is
      // undefined for negative char values.
      std::string name = testCase.param.name;
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST(TheBashCompletionsCommands, AreTheToolsOwn) {
  std::vector<std::string> expected;
  // The expected list follows the order of commands(), with help added last by hand. A command
  // added to the tool but not to the script, or put in another place there, fails here.
  for (const Command& command : commands()) expected.emplace_back(command.name);
  expected.emplace_back("help");
  EXPECT_EQ(completions({"fotolode", ""}), expected);
}

TEST(TheBashCompletionsFolders, AreOfferedForTheBackupAndTheDestination) {
  fixtures::TemporaryFolder root;
  std::filesystem::create_directories(root.path() / "backup-1");
  const std::string typed = (root.path() / "back").string();
  const std::string offered = (root.path() / "backup-1").string() + "/";
  EXPECT_EQ(completions({"fotolode", "photos", typed}), std::vector<std::string>{offered});
  // For export the second folder is the destination. The first, /backup, is only a word on the
  // line and is not needed on disk.
  EXPECT_EQ(completions({"fotolode", "export", "/backup", typed}), std::vector<std::string>{offered});
}

// A device stands for the backup folder; an option's value is no folder.
TEST(TheBashCompletionsFolders, AreOfferedForWhatTheOptionsLeave) {
  fixtures::TemporaryFolder root;
  std::filesystem::create_directories(root.path() / "backup-1");
  const std::string typed = (root.path() / "back").string();
  const std::string offered = (root.path() / "backup-1").string() + "/";
  EXPECT_EQ(completions({"fotolode", "export", "--device", "iPhone", typed}), std::vector<std::string>{offered});
  EXPECT_EQ(completions({"fotolode", "photos", "--album", "Trip", typed}), std::vector<std::string>{offered});
  // The word being typed is the value of --root, itself a folder, so folders are offered even
  // though the device already fills the one place photos has.
  EXPECT_EQ(completions({"fotolode", "photos", "--device", "iPhone", "--root", typed}),
            std::vector<std::string>{offered});
  // backup-1 would match what is typed, so the empty answer shows that no place for a folder is
  // left.
  EXPECT_EQ(completions({"fotolode", "photos", "--device", "iPhone", typed}), std::vector<std::string>{});
}

}  // namespace
}  // namespace fotolode::cli
