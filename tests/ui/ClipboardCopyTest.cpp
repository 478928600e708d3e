/*
 * Copies photos through a real window and follows them to the clipboard and the disk. The first
 * test reads the file list back from the clipboard, then checks where the files lie, who may enter
 * their folders, and that they go when the clipboard changes hands or the program ends. The others
 * cover large copies: the limits themselves, then the question the window asks and what each
 * answer leaves on the clipboard.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QClipboard>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMimeData>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

#include "BackupFixture.h"
#include "ScopedVariable.h"
#include "TemporaryFolder.h"
#include "WindowTestSupport.h"
#include "items/ImageItem.h"
#include "platform/ByteCountText.h"
#include "ui/PhotoMimeData.h"
#include "ui/TemporaryPhotoFiles.h"

namespace fotolode::ui::testing {
namespace {

using fixtures::ScopedVariable;
using fixtures::utcDate;

QClipboard& clipboard() {
  return *QGuiApplication::clipboard();
}

// The files the clipboard's photos were written to, as a file manager reads them.
std::vector<std::filesystem::path> filesOnTheClipboard() {
  std::vector<std::filesystem::path> files;
  const QMimeData* data = clipboard().mimeData();
  if (!data) return files;
  // Lines of a URI list end in CR LF. Splitting at LF leaves a CR that the trimming removes, and
  // the empty piece after the last line is skipped.
  const QList<QByteArray> uris = data->data(QString::fromLatin1(PhotoMimeData::kUriList)).split('\n');
  for (QByteArray uri : uris) {
    uri = uri.trimmed();
    if (!uri.isEmpty()) files.emplace_back(QUrl::fromEncoded(uri).toLocalFile().toStdString());
  }
  return files;
}

// The permission bits of the path itself: lstat does not follow a link, so a link in place of the
// folder would show its own mode. If the call fails, the zeroed struct gives 0, which does not
// match the expected 0700.
unsigned modeOf(const std::filesystem::path& path) {
  struct stat status {};
  ::lstat(path.c_str(), &status);
  return status.st_mode & 07777;
}

struct LossCase {
  const char* name;
  // $XDG_CACHE_HOME, relative to a folder of the test; none for unset.
  bool cacheHomeSet;
  // "other" (another program takes the clipboard) or "copy" (a new copy replaces it).
  const char* lostBy;
};

class ACopyOnTheClipboard : public AWindow, public ::testing::WithParamInterface<LossCase> {};

// The photos are written into the user's cache folder, on the disk, in folders of their own, and
// removed once the clipboard holds something else.
TEST_P(ACopyOnTheClipboard, IsWrittenIntoTheCacheFolderAndRemovedOnceTheClipboardHoldsSomethingElse) {
  fixtures::TemporaryFolder elsewhere;
  // Set before the window is launched. The cache folder named here does not exist yet, so the copy
  // has to create it.
  ScopedVariable cacheHome("XDG_CACHE_HOME", GetParam().cacheHomeSet
                                                 ? std::optional<std::string>((elsewhere.path() / "cache").string())
                                                 : std::nullopt);
  const std::filesystem::path cache =
      GetParam().cacheHomeSet ? elsewhere.path() / "cache" / "Fotolode" : home.path() / ".cache" / "Fotolode";
  writeCameraRollBackup(root(), "a", "Office iPad", utcDate(2013, 5, 2), 3);
  launch();
  selectAndLoad(static_cast<BackupModel*>(window().sourceList()->itemAtRow(1)));
  // The first and third of three photos, so two files are expected; the replacing copy later takes
  // the second, which is in neither.
  window().browser()->setSelectionIndexes({0, 2});
  window().copySelectedPhotos();

  const std::vector<std::filesystem::path> first = filesOnTheClipboard();
  ASSERT_EQ(first.size(), 2u);
  for (const auto& file : first) {
    EXPECT_TRUE(std::filesystem::exists(file)) << file;
    // <cache>/Fotolode/fotolode-files-<pid>-XXXXXX/fotolode-XXXXXX/IMG_….JPG
    EXPECT_EQ(file.parent_path().parent_path().parent_path(), cache) << file;
  }
  EXPECT_EQ(first[0].filename(), "IMG_0001.JPG");
  // Only the owner may enter, both in the program's cache folder and in the folder of this run.
  EXPECT_EQ(modeOf(cache), 0700u);
  EXPECT_EQ(modeOf(first[0].parent_path().parent_path()), 0700u);

  std::vector<std::filesystem::path> second;
  // Made a std::string so that the text is compared and not the pointers.
  if (std::string(GetParam().lostBy) == "other") {
    clipboard().setText(QStringLiteral("from another program"));
  } else {
    window().browser()->setSelectionIndexes({1});
    window().copySelectedPhotos();
    second = filesOnTheClipboard();
    ASSERT_EQ(second.size(), 1u);
  }
  // Lets queued events run before the disk is checked, so that a removal waiting for the event
  // loop has happened.
  QCoreApplication::processEvents();
  for (const auto& file : first) {
    EXPECT_FALSE(std::filesystem::exists(file)) << file;
    EXPECT_FALSE(std::filesystem::exists(file.parent_path())) << file;
  }
  // A new copy must not lose its own files while the old ones are removed. Empty when another
  // program took the clipboard.
  for (const auto& file : second) EXPECT_TRUE(std::filesystem::exists(file)) << file;

  // And whatever is left goes with the program.
  const std::filesystem::path run = *window().temporaryPhotoFiles()->folder();
  controller.reset();
  EXPECT_FALSE(std::filesystem::exists(run));
}

INSTANTIATE_TEST_SUITE_P(Table, ACopyOnTheClipboard,
                         ::testing::Values(LossCase{"TakenByAnotherProgram", false, "other"},
                                           LossCase{"ReplacedByANewCopy", false, "copy"},
                                           LossCase{"InTheXdgCacheHomeTakenByAnotherProgram", true, "other"}),
                         [](const auto& p) { return std::string(p.param.name); });

struct LargeCase {
  const char* name;
  std::size_t items;
  std::uint64_t bytes;
  bool asks;
};

class ACopysSize : public ::testing::TestWithParam<LargeCase> {};

// Either limit is enough by itself, and both are exclusive: 500 photos or 2,000,000,000 bytes do
// not ask, 501 photos or one byte more do. The gigabytes are decimal.
TEST_P(ACopysSize, AsksFirstAboveFiveHundredPhotosOrTwoGigabytes) {
  EXPECT_EQ(SMAppDelegate::isLargeCopy(GetParam().items, GetParam().bytes), GetParam().asks);
}

INSTANTIATE_TEST_SUITE_P(Table, ACopysSize,
                         ::testing::Values(LargeCase{"FiveHundredSmall", 500, 1'000'000, false},
                                           LargeCase{"FiveHundredAndOne", 501, 1'000'000, true},
                                           LargeCase{"TwoGigabytes", 20, 2'000'000'000, false},
                                           LargeCase{"MoreThanTwoGigabytes", 20, 2'000'000'001, true}),
                         [](const auto& p) { return std::string(p.param.name); });

struct AnswerCase {
  const char* name;
  int photos;
  // The button pressed; none where nothing should ask.
  const char* answer;
  // Photos on the clipboard afterwards (0: the clipboard untouched).
  std::size_t onTheClipboard;
  bool exportPanel;
};

class ALargeCopy : public AWindow, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(ALargeCopy, AsksWhetherToExportInstead) {
  // Filled inside the launch callback, but held out here so that the test can still use the backup
  // afterwards.
  HeldBackup many{};
  launch([&](SMAppDelegate& delegate) { many = addTestBackup(delegate, "Many", GetParam().photos); });
  selectAndLoad(many.backup);
  window().browser()->selectAll();
  // A marker: if this text is still there at the end, the copy did not touch the clipboard.
  clipboard().setText(QStringLiteral("before"));
  window().copySelectedPhotos();
  auto alerts = openAlerts(window().window());
  if (!GetParam().answer) {
    EXPECT_TRUE(alerts.empty());
  } else {
    ASSERT_EQ(alerts.size(), 1u);
    // Summed from the records, so the size in the expected sentence follows the test photos and is
    // not a fixed number.
    std::uint64_t bytes = 0;
    for (const auto& item : many.backup->imageItems()) bytes += *item->record().size;
    EXPECT_EQ(alerts[0]->text().toStdString(), "Copying " + std::to_string(GetParam().photos) + " photos (" +
                                                   readableByteCount(bytes) +
                                                   ") writes them to a temporary folder. Export them instead?");
    EXPECT_EQ(buttonTexts(alerts[0]), (QStringList{"Export…", "Copy", "Cancel"}));
    ASSERT_TRUE(pressButton(alerts[0], QString::fromUtf8(GetParam().answer)));
  }
  // Null when the clipboard holds anything but the program's own photo data, such as the marker
  // text.
  const auto* photos = qobject_cast<const PhotoMimeData*>(clipboard().mimeData());
  if (GetParam().onTheClipboard == 0) {
    EXPECT_EQ(photos, nullptr);
    EXPECT_EQ(clipboard().text(), "before");
  } else {
    ASSERT_NE(photos, nullptr);
    EXPECT_EQ(photos->items().size(), GetParam().onTheClipboard);
  }
  // Looked for in every row, so that a plain copy or a cancel is also shown to open no export
  // panel.
  QFileDialog* panel = openPanel(window().window(), "exportPanel");
  EXPECT_EQ(panel != nullptr, GetParam().exportPanel);
  if (panel) panel->reject();
  // The clipboard is shared by the whole process, so the photos are not left there for the next
  // row.
  clipboard().clear();
}

// 500 is the last count that copies without asking and 501 the first that asks. Export and Cancel
// both leave the marker in place; only Export opens the panel.
INSTANTIATE_TEST_SUITE_P(Table, ALargeCopy,
                         ::testing::Values(AnswerCase{"FiveHundredCopiesAtOnce", 500, nullptr, 500, false},
                                           AnswerCase{"ExportInstead", 501, "Export…", 0, true},
                                           AnswerCase{"CopyAnyway", 501, "Copy", 501, false},
                                           AnswerCase{"Cancel", 501, "Cancel", 0, false}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace fotolode::ui::testing
