#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include <QFuture>

namespace fotolode {
class ImageItem;
}

namespace fotolode::ui {

class BackgroundWork;

// The photo files the application hands out to a drag or the clipboard, written through the
// export path on the background workers, several at once. Photos of one name go into private
// folders of their own, so that each keeps its name; all of those folders sit in one folder of
// the run, made (readable by its owner alone) on first use and removed with everything in it
// when this object goes, when the program exits, and on the signals that end a session. The
// folder's name holds the process id, so that the next start can tell the folders of a run that
// was killed from those of a run still going. The files must outlive the drag that made them: a
// file manager copies them after the drop, in its own time. Main thread only; the service must
// outlive every copy asked of it.
class TemporaryPhotoFiles {
 public:
  // The files written, in the items' order. A photo that could not be written is left out; its
  // extraction has logged why.
  using Files = std::vector<std::filesystem::path>;

  static constexpr std::string_view kFolderPrefix = "fotolode-files-";

  explicit TemporaryPhotoFiles(BackgroundWork& work);
  // Keeps its folder beneath `parent` instead of the user's temporary folder.
  TemporaryPhotoFiles(BackgroundWork& work, std::filesystem::path parent);
  ~TemporaryPhotoFiles();
  TemporaryPhotoFiles(const TemporaryPhotoFiles&) = delete;
  TemporaryPhotoFiles& operator=(const TemporaryPhotoFiles&) = delete;

  // Starts writing the photos out and returns at once; the future holds their files once every
  // photo is written or has failed.
  QFuture<Files> copy(const std::vector<const ImageItem*>& items);

  // The folder of the run; none until the first copy made it.
  const std::optional<std::filesystem::path>& folder() const { return folder_; }

  // Removes the folders that runs of this program which no longer run left beneath `parent`: only
  // folders (never links) of this program's naming that belong to this user and name a process
  // that does not exist. Answers how many were removed.
  static std::size_t removeStaleFolders(const std::filesystem::path& parent);
  // The user's temporary folder; none when there is none.
  static std::optional<std::filesystem::path> temporaryFolder();

 private:
  bool makeFolder();

  BackgroundWork& work_;
  std::optional<std::filesystem::path> parent_;
  std::optional<std::filesystem::path> folder_;
  std::optional<std::size_t> cleanupSlot_;
};

}  // namespace fotolode::ui
