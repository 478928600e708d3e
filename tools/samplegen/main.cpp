#include <filesystem>
#include <iostream>
#include <system_error>

#include "SampleBackups.h"

// fotolode-samples ROOT: writes (or rewrites) a sample backup root at ROOT.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: fotolode-samples ROOT\n";
    return 2;
  }
  std::filesystem::path root = argv[1];
  std::error_code error;
  std::filesystem::remove_all(root, error);
  fotolode::samples::writeSampleBackupRoot(root);
  std::cout << "sample backups written to " << root.string() << "\n";
  return 0;
}
