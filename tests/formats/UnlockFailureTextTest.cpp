#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "BackupFixture.h"
#include "TemporaryFolder.h"
#include "formats/BackupUnlocker.h"
#include "formats/FormatMessages.h"
#include "platform/PropertyList.h"

namespace fotolode {
namespace {

// Why a password gave no keys reads on the command line as it always has, and reaches the window
// as the marked text it is made of.
struct UnlockCase {
  const char* name;
  std::function<void(fixtures::BackupFixture&)> write;
  UnlockFailure::Kind kind;
  std::string_view format;
  std::string reason;
};

class AnUnlockFailuresText : public ::testing::TestWithParam<UnlockCase> {};

TEST_P(AnUnlockFailuresText, IsItsReasonAndItsMarkedText) {
  fixtures::TemporaryFolder folder;
  fixtures::BackupFixture backup(folder.path());
  GetParam().write(backup);
  auto unlocked = BackupUnlocker::unlock(folder.path(), SecureBytes::fromText("password"));
  ASSERT_FALSE(unlocked);
  EXPECT_EQ(unlocked.error().kind, GetParam().kind);
  EXPECT_EQ(unlocked.error().reason, GetParam().reason);
  EXPECT_EQ(unlocked.error().text.english(), GetParam().reason);
  EXPECT_EQ(unlocked.error().text.format(), GetParam().format);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AnUnlockFailuresText,
    ::testing::Values(
        UnlockCase{"NoManifestPlist", [](fixtures::BackupFixture&) {}, UnlockFailure::Kind::DamagedKeybag,
                   format_messages::kNoManifestPlist, "the backup has no Manifest.plist, which holds its keys"},
        UnlockCase{
            "NotMarkedEncrypted",
            [](fixtures::BackupFixture& backup) {
              backup.propertyListFile("Manifest.plist", PropertyList(PropertyList::Dictionary{{"IsEncrypted", false}}));
            },
            UnlockFailure::Kind::NotEncrypted, format_messages::kNotMarkedEncrypted,
            "Manifest.plist does not mark the backup encrypted"},
        UnlockCase{
            "NoKeybag",
            [](fixtures::BackupFixture& backup) {
              backup.propertyListFile("Manifest.plist", PropertyList(PropertyList::Dictionary{{"IsEncrypted", true}}));
            },
            UnlockFailure::Kind::DamagedKeybag, format_messages::kNoKeybag, "Manifest.plist has no BackupKeyBag data"}),
    [](const auto& p) { return std::string(p.param.name); });

// A keybag the reader refuses: its own words, shown as they are.
TEST(AnUnlockFailure, GivesTheKeybagReadersWordsAsWritten) {
  const Bytes garbage(12, std::byte{0x41});
  auto unlocked = BackupUnlocker::unlock(ByteView(garbage), std::nullopt, SecureBytes::fromText("password"));
  ASSERT_FALSE(unlocked);
  ASSERT_FALSE(unlocked.error().reason.empty());
  EXPECT_EQ(unlocked.error().text, TranslatableText::asWritten(unlocked.error().reason));
}

}  // namespace
}  // namespace fotolode
