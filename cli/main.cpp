#include <iostream>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "KeptUntilExit.h"

int main(int argc, char** argv) {
  // The process ends right after the command: its catalogues go with it, not record by record.
  fotolode::cli::KeptUntilExit::enable();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return fotolode::cli::runCommandLine(arguments, std::cout, std::cerr);
}
