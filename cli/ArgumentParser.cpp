/*
 * Sorts command-line arguments into flags, options with values and positional arguments. Names and
 * aliases must be registered before parsing, with their leading dashes, because arguments are
 * looked up as typed. Results add up in the object and are not cleared by another parse; after an
 * error, what was read before it stays.
 */
#include "ArgumentParser.h"

namespace fotolode::cli {

ArgumentParser& ArgumentParser::flag(std::string name) {
  flags_.insert(std::move(name));
  return *this;
}

ArgumentParser& ArgumentParser::option(std::string name) {
  options_.insert(std::move(name));
  return *this;
}

ArgumentParser& ArgumentParser::alias(std::string shortName, std::string longName) {
  aliases_[std::move(shortName)] = std::move(longName);
  return *this;
}

bool ArgumentParser::parse(const std::vector<std::string>& arguments, std::string& error) {
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // An empty argument and a lone "-" are positional too.
    if (optionsEnded || argument.size() < 2 || argument.compare(0, 1, "-") != 0) {
      positional_.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name = argument;
    std::optional<std::string> inlineValue;
    // Splits at the first equals sign: "--out=a=b" gives "--out" and "a=b", and "--out=" gives an
    // empty value.
    if (auto equals = argument.find('='); equals != std::string::npos) {
      name = argument.substr(0, equals);
      inlineValue = argument.substr(equals + 1);
    }
    // Resolved once only; an alias of an alias is not followed.
    if (auto longName = aliases_.find(name); longName != aliases_.end()) name = longName->second;
    // A flag written with "=value" falls through, and is reported as unknown unless it is also an
    // option.
    if (flags_.count(name) && !inlineValue) {
      seenFlags_.insert(name);
    } else if (options_.count(name)) {
      if (inlineValue) {
        values_[name] = *inlineValue;
      } else if (i + 1 < arguments.size()) {
        // Takes the next argument whatever it looks like, even "--" or another option's name. A
        // repeated option keeps its last value.
        values_[name] = arguments[++i];
      } else {
        error = "option " + name + " needs a value";
        return false;
      }
    } else {
      error = "unknown option " + argument;
      return false;
    }
  }
  return true;
}

std::optional<std::string> ArgumentParser::value(const std::string& optionName) const {
  auto found = values_.find(optionName);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

}  // namespace fotolode::cli
