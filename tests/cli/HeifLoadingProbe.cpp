// The command line run in a process of its own that says afterwards whether libheif was loaded:
// a test asks this of a fresh process, since its own has loaded libheif to make HEIC fixtures.
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "platform/HeifLibrary.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  std::ostringstream out;
  std::ostringstream err;
  const bool before = fotolode::heif::HeifLibrary::isLoaded();
  const int status = fotolode::cli::runCommandLine(arguments, out, err);
  std::cout << (before ? "loaded at start" : fotolode::heif::HeifLibrary::isLoaded() ? "loaded" : "not loaded") << "\n";
  std::cerr << err.str();
  return status;
}
