#include "SampleBackups.h"

#include "BackupFixture.h"
#include "MbdbSamples.h"

namespace fotolode::samples {

using fixtures::BackupFixture;
using fixtures::InfoPlist;
using fixtures::utcDate;

void writeSampleBackupRoot(const std::filesystem::path& root) {
  std::filesystem::create_directories(root);

  auto backup = [&](const char* folder, const char* device, const char* version, TimePoint date) {
    InfoPlist info;
    info.deviceName = device;
    info.productVersion = version;
    info.modified = date;
    info.extra = fixtures::realisticInfoKeys();
    return BackupFixture(root / folder).info(info);
  };

  auto officeIpad = backup("3f1c2b7e9a0d4c5b8e6f7a8b9c0d1e2f3a4b5c6d", "Office iPad", "6.1.3", utcDate(2013, 5, 2));
  writeMbdbBackupContents(officeIpad, "CameraRollDomain", 6, utcDate(2013, 2, 1), 10);
  auto officeIpadBefore =
      backup("3f1c2b7e9a0d4c5b8e6f7a8b9c0d1e2f3a4b5c6d-20130301-101500", "Office iPad", "6.1.2", utcDate(2013, 3, 1));
  writeMbdbBackupContents(officeIpadBefore, "CameraRollDomain", 4, utcDate(2013, 2, 1), 10);
  auto annasIphone = backup("8a7b6c5d4e3f2a1b0c9d8e7f6a5b4c3d2e1f0a9b", "Anna's iPhone", "4.3.5", utcDate(2011, 9, 20));
  writeMbdbBackupContents(annasIphone, "MediaDomain", 5, utcDate(2011, 8, 15), 40);
  backup("c0ffee00c0ffee00c0ffee00c0ffee00c0ffee00", "Old iPhone", "3.1.3", utcDate(2010, 6, 1));
  backup("0123456789abcdef0123456789abcdef01234567", "First iPhone", "2.2.1", utcDate(2009, 1, 15));
}

}  // namespace fotolode::samples
