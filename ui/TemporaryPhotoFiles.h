#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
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
// when this object goes, when the program exits, and on the signals that end a session. That
// folder lies in the user's cache folder (on the disk, where thousands of photos fit, rather than
// a /tmp kept in memory), and a copy that is no longer wanted can be removed on its own. The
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

  // Which copy a set of files belongs to, so that it can be removed without the others.
  using CopyId = std::uint64_t;
  // The folder of this program beneath the user's cache folder.
  static constexpr std::string_view kCacheFolderName = "Fotolode";

  explicit TemporaryPhotoFiles(BackgroundWork& work);
  // For the user whose home folder is `home` (see parentFolder).
  static std::shared_ptr<TemporaryPhotoFiles> forHome(BackgroundWork& work, std::filesystem::path home);
  // Keeps its folder beneath `parent` instead of the user's cache folder.
  TemporaryPhotoFiles(BackgroundWork& work, std::filesystem::path parent);
  ~TemporaryPhotoFiles();
  TemporaryPhotoFiles(const TemporaryPhotoFiles&) = delete;
  TemporaryPhotoFiles& operator=(const TemporaryPhotoFiles&) = delete;

  // Starts writing the photos out and returns at once; the future holds their files once every
  // photo is written or has failed.
  // Files of a copy with an id (nextCopyId) can be removed by discard.
  QFuture<Files> copy(const std::vector<const ImageItem*>& items, std::optional<CopyId> copy = std::nullopt);
  // Removes the files of that copy: now, or, while they are still being written, once the photos
  // being written are done (the others are not begun).
  void discard(CopyId copy);
  // A new id for a copy, never given before in this run.
  static CopyId nextCopyId();

  // The folder of the run; none until the first copy made it.
  const std::optional<std::filesystem::path>& folder() const { return folder_; }

  // Removes the folders that runs of this program which no longer run left beneath `parent`: only
  // folders (never links) of this program's naming that belong to this user and name a process
  // that does not exist. Answers how many were removed.
  static std::size_t removeStaleFolders(const std::filesystem::path& parent);
  // The user's temporary folder; none when there is none.
  static std::optional<std::filesystem::path> temporaryFolder();
  // This program's folder in the user's cache folder ($XDG_CACHE_HOME, else `home`/.cache), made
  // for its owner alone where it is missing; none when it cannot be made or another user owns it.
  static std::optional<std::filesystem::path> cacheFolder(const std::filesystem::path& home);
  // The folder a copy of the user whose home folder is `home` goes beneath: the cache folder,
  // else the temporary folder.
  static std::optional<std::filesystem::path> parentFolder(const std::filesystem::path& home);

 private:
  bool makeFolder();
  struct Copying;

  BackgroundWork& work_;
  std::optional<std::filesystem::path> parent_;
  std::optional<std::filesystem::path> home_;
  std::optional<std::filesystem::path> folder_;
  std::optional<std::size_t> cleanupSlot_;
  std::map<CopyId, std::shared_ptr<Copying>> copies_;
};

}  // namespace fotolode::ui
