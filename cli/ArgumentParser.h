#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fotolode::cli {

// Splits a command's arguments into flags ("--json"), options with a value ("--root DIR" or
// "--root=DIR") and positional arguments. "--" ends the options.
class ArgumentParser {
 public:
  ArgumentParser& flag(std::string name);
  ArgumentParser& option(std::string name);
  // A short spelling ("-j") of a flag or option already named.
  ArgumentParser& alias(std::string shortName, std::string longName);

  // False, with `error` set, on an unknown option or a missing value.
  bool parse(const std::vector<std::string>& arguments, std::string& error);

  bool has(const std::string& flagName) const { return seenFlags_.count(flagName) != 0; }
  std::optional<std::string> value(const std::string& optionName) const;
  const std::vector<std::string>& positional() const { return positional_; }

 private:
  std::set<std::string> flags_;
  std::set<std::string> options_;
  std::set<std::string> seenFlags_;
  std::map<std::string, std::string> values_;
  std::map<std::string, std::string> aliases_;
  std::vector<std::string> positional_;
};

}  // namespace fotolode::cli
