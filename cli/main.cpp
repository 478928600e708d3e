/*
 * Drops the program name and returns runCommandLine()'s result as the exit status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "CommandLine.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return fotolode::cli::runCommandLine(arguments, std::cout, std::cerr);
}
