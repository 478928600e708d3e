#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "formats/SecureBytes.h"

namespace fotolode::cli {

// The backup password never comes from an argument or the environment, where other users could
// read it in the process list: only from a file, standard input, or the terminal.

// The first line of `file` without its line ending ("\n" or "\r\n"); "-" reads standard input.
// None, with the reason, when it cannot be read.
std::optional<SecureBytes> readPasswordFile(const std::string& file, std::string& problem);

// Every line of `file` ("-" reads standard input to its end), each without its line ending, for
// a password file that gives one password a backup; an empty last line is no password. None, with
// the reason, when it cannot be read.
std::optional<std::vector<SecureBytes>> readPasswordLines(const std::string& file, std::string& problem);

// Asks on standard error and reads one line from standard input, a terminal, with echo off; none
// at the end of input.
std::optional<SecureBytes> promptForPassword(std::ostream& err);

}  // namespace fotolode::cli
