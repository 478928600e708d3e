/*
 * Checks that CaseInsensitiveLookup::find answers with the path as the folder spells it, that an
 * exact spelling wins over one differing in case, and that a name without a direct entry gives no
 * value.
 */
#include <gtest/gtest.h>

#include "BackupFixture.h"
#include "TemporaryFolder.h"
#include "platform/CaseInsensitiveLookup.h"

namespace fotolode {
namespace {

using fixtures::TemporaryFolder;

TEST(ACaseInsensitiveLookup, FindsTheNamesRealBackupsUse) {
  TemporaryFolder folder;
  fixtures::BackupFixture backup(folder.path());
  for (const char* name : {"Info.plist", "Manifest.plist", "Manifest.mbdb", "Manifest.db", "STATUS.PLIST"}) {
    backup.file(name, "x");
  }
  EXPECT_EQ(CaseInsensitiveLookup::find(folder.path(), "info.plist"), folder.path() / "Info.plist");
  EXPECT_EQ(CaseInsensitiveLookup::find(folder.path(), "manifest.plist"), folder.path() / "Manifest.plist");
  EXPECT_EQ(CaseInsensitiveLookup::find(folder.path(), "Manifest.mbdb"), folder.path() / "Manifest.mbdb");
  EXPECT_EQ(CaseInsensitiveLookup::find(folder.path(), "manifest.db"), folder.path() / "Manifest.db");
  EXPECT_EQ(CaseInsensitiveLookup::find(folder.path(), "Status.plist"), folder.path() / "STATUS.PLIST");
}

TEST(ACaseInsensitiveLookup, PrefersTheExactName) {
  TemporaryFolder folder;
  fixtures::BackupFixture(folder.path()).file("INFO.PLIST", "a").file("info.PList", "b");
  EXPECT_EQ(CaseInsensitiveLookup::find(folder.path(), "info.PList"), folder.path() / "info.PList");
  // No entry has this exact spelling, so one that differs in case is taken: INFO.PLIST, first both
  // in byte order ('I' is 0x49, 'i' is 0x69) and in order of creation.
  EXPECT_EQ(CaseInsensitiveLookup::find(folder.path(), "Info.plist"), folder.path() / "INFO.PLIST");
}

TEST(ACaseInsensitiveLookup, FindsNothingForAMissingNameOrAPath) {
  TemporaryFolder folder;
  // The only match lies one level down: the bare name must not be searched for in subfolders, and
  // a name with a slash must not be followed into them.
  fixtures::BackupFixture(folder.path()).file("sub/Info.plist", "a");
  EXPECT_FALSE(CaseInsensitiveLookup::find(folder.path(), "info.plist"));
  EXPECT_FALSE(CaseInsensitiveLookup::find(folder.path(), "sub/info.plist"));
  EXPECT_FALSE(CaseInsensitiveLookup::find(folder.path(), ""));
  EXPECT_FALSE(CaseInsensitiveLookup::find(folder.path() / "absent", "info.plist"));
}

}  // namespace
}  // namespace fotolode
