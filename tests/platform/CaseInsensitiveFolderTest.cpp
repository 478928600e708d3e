/*
 * Holds CaseInsensitiveFolder, one object asked many times, to the answers of the one-off
 * CaseInsensitiveLookup::find over the same real folder.
 */
#include <gtest/gtest.h>

#include "BackupFixture.h"
#include "TemporaryFolder.h"
#include "platform/CaseInsensitiveFolder.h"
#include "platform/CaseInsensitiveLookup.h"

namespace fotolode {
namespace {

using fixtures::TemporaryFolder;

TEST(ACaseInsensitiveFolder, AnswersAsTheOneOffLookupDoes) {
  TemporaryFolder root;
  fixtures::BackupFixture backup(root.path());
  // Three spellings of one name tell an exact match from a match by case alone; "MiXeD.mdbackup"
  // equals none of them, so both lookups must settle on the same one.
  for (const char* name :
       {"Manifest.plist", "abc.mdinfo", "ABC.MDDATA", "Mixed.MdBackup", "mixed.mdbackup", "MIXED.MDBACKUP", "x"}) {
    backup.file(name, "x");
  }
  CaseInsensitiveFolder folder(root.path());
  for (const char* name : {"manifest.plist", "missing.mdinfo", "ABC.mdinfo", "abc.mddata", "abc.mdinfo",
                           "MiXeD.mdbackup", "Mixed.mdbackup", "X", "", "sub/abc.mdinfo", "missing.mdinfo"}) {
    EXPECT_EQ(folder.find(name), CaseInsensitiveLookup::find(root.path(), name)) << name;
  }
  EXPECT_EQ(folder.find("abc.MDDATA"), root.path() / "ABC.MDDATA");
  // The length 12 keeps the null and the x after it; cut at the null, the name would match
  // abc.mdinfo.
  EXPECT_EQ(folder.find(std::string("abc.mdinfo\0x", 12)), std::nullopt);
}

TEST(ACaseInsensitiveFolder, ThatIsMissingFindsNothing) {
  TemporaryFolder root;
  CaseInsensitiveFolder folder(root.path() / "absent");
  EXPECT_EQ(folder.find("abc.mdinfo"), std::nullopt);
  EXPECT_EQ(folder.find("Manifest.plist"), std::nullopt);
}

}  // namespace
}  // namespace fotolode
