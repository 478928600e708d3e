#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "BackupFixture.h"
#include "LegacyLayoutWriter.h"
#include "SampleImages.h"
#include "TemporaryFolder.h"

namespace fotolode {

// A backup folder of the iOS 2 or iOS 3 layout, its writer and a decoder of `Decoder` on it.
template <typename Decoder>
class LegacyBackupTest : public ::testing::Test {
 protected:
  // One level down, so "../../" from the backup leads into the temporary folder and no further.
  explicit LegacyBackupTest(const char* folderName)
      : backup(root.path() / "backups" / folderName), layout(backup), decoder(backup.path()) {}

  std::string unique(std::string_view devicePath) const {
    return backup.path().string() + "/" + std::string(devicePath);
  }

  // The device paths of the listed photos, in the decoder's order.
  std::vector<std::string> listedPaths() {
    std::vector<std::string> paths;
    for (const std::string& path : decoder.imageFilePaths()) paths.push_back(path.substr(unique("").size()));
    return paths;
  }

  fixtures::TemporaryFolder root;
  fixtures::BackupFixture backup;
  fixtures::LegacyLayoutWriter layout;
  Decoder decoder;
  Bytes jpeg = fixtures::sampleJpeg(8, 8, 1);
  Bytes png = fixtures::samplePng(6, 4, 2);
};

}  // namespace fotolode
