#include "ui/TemporaryPhotoFiles.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QPromise>

#include "items/ExportBatch.h"
#include "items/ImageItem.h"
#include "platform/CaseInsensitiveLookup.h"
#include "platform/SignalSafeTreeRemoval.h"
#include "platform/TemporaryFileCleanup.h"
#include "ui/BackgroundWork.h"

namespace fotolode::ui {
namespace {

// The pid, a hyphen, then what mkdtemp fills in.
constexpr std::size_t kRandomPart = 6;

}  // namespace

// One copy's photos as their batches finish, each batch on the thread of its last photo.
struct TemporaryPhotoFiles::Copying {
  Copying(std::size_t photos, std::size_t batchCount, std::shared_ptr<QPromise<TemporaryPhotoFiles::Files>> finished)
      : files(photos), batchesLeft(batchCount), promise(std::move(finished)) {}

  void batchFinished() {
    if (batchesLeft.fetch_sub(1) != 1) return;
    TemporaryPhotoFiles::Files written;
    for (auto& file : files) {
      if (file) written.push_back(std::move(*file));
    }
    // Done before the reader hears of it: a discard that follows the answer must find the copy
    // done and remove its folders itself, at once, rather than leave them to this thread.
    bool remove = false;
    {
      std::lock_guard lock(mutex);
      done = true;
      remove = discarded;
    }
    promise->addResult(std::move(written));
    promise->finish();
    if (remove) removeFolders();
  }

  // Main thread: the folders go now, or with the last batch, whichever comes later.
  void discard() {
    bool remove = false;
    {
      std::lock_guard lock(mutex);
      discarded = true;
      remove = done;
      for (const auto& held : batches) {
        if (auto batch = held.lock()) batch->cancel();
      }
    }
    if (remove) removeFolders();
  }

  void removeFolders() {
    for (const auto& folder : folders) SignalSafeTreeRemoval::removeNow(folder.c_str());
  }

  // Each batch writes only the places of its own photos.
  std::vector<std::optional<std::filesystem::path>> files;
  std::atomic<std::size_t> batchesLeft;
  std::shared_ptr<QPromise<TemporaryPhotoFiles::Files>> promise;
  // Set before the first batch starts, read only after.
  std::vector<std::filesystem::path> folders;
  // Weak: each batch holds this copy until it finishes.
  std::vector<std::weak_ptr<ExportBatch>> batches;
  std::mutex mutex;
  bool done = false;
  bool discarded = false;
};

namespace {

// The process id in a folder name of ours, "fotolode-files-<pid>-XXXXXX"; none for any other name.
std::optional<pid_t> ownerOf(std::string_view name) {
  if (name.substr(0, TemporaryPhotoFiles::kFolderPrefix.size()) != TemporaryPhotoFiles::kFolderPrefix) {
    return std::nullopt;
  }
  name.remove_prefix(TemporaryPhotoFiles::kFolderPrefix.size());
  std::size_t hyphen = name.find('-');
  if (hyphen == std::string_view::npos || hyphen == 0 || name.size() - hyphen - 1 != kRandomPart) return std::nullopt;
  pid_t pid = 0;
  auto [end, failed] = std::from_chars(name.data(), name.data() + hyphen, pid);
  if (failed != std::errc() || end != name.data() + hyphen || pid <= 0) return std::nullopt;
  return pid;
}

bool processRuns(pid_t pid) {
  return ::kill(pid, 0) == 0 || errno != ESRCH;
}

}  // namespace

TemporaryPhotoFiles::TemporaryPhotoFiles(BackgroundWork& work) : work_(work) {
  if (const char* home = std::getenv("HOME"); home && *home) home_ = std::filesystem::path(home);
}

std::shared_ptr<TemporaryPhotoFiles> TemporaryPhotoFiles::forHome(BackgroundWork& work, std::filesystem::path home) {
  auto files = std::make_shared<TemporaryPhotoFiles>(work);
  files->home_ = std::move(home);
  return files;
}

TemporaryPhotoFiles::CopyId TemporaryPhotoFiles::nextCopyId() {
  static std::atomic<CopyId> next{1};
  return next++;
}

std::optional<std::filesystem::path> TemporaryPhotoFiles::cacheFolder(const std::filesystem::path& home) {
  std::filesystem::path base;
  // The XDG base directory rules ask that a relative path be ignored.
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && std::filesystem::path(cache).is_absolute()) {
    base = cache;
  } else if (!home.empty()) {
    base = home / ".cache";
  } else {
    return std::nullopt;
  }
  std::error_code failed;
  std::filesystem::create_directories(base, failed);
  std::filesystem::path folder = base / std::string(kCacheFolderName);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  // Never a link, never another user's: the photos may be decrypted ones.
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid()) {
    return std::nullopt;
  }
  if ((status.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return std::nullopt;
  return folder;
}

std::optional<std::filesystem::path> TemporaryPhotoFiles::parentFolder(const std::filesystem::path& home) {
  if (auto cache = cacheFolder(home)) return cache;
  return temporaryFolder();
}

TemporaryPhotoFiles::TemporaryPhotoFiles(BackgroundWork& work, std::filesystem::path parent)
    : work_(work), parent_(std::move(parent)) {}

TemporaryPhotoFiles::~TemporaryPhotoFiles() {
  if (!folder_) return;
  // Links inside are removed as links; nothing outside the folder is touched.
  SignalSafeTreeRemoval::removeNow(folder_->c_str());
  if (cleanupSlot_) TemporaryFileCleanup::remove(*cleanupSlot_);
}

std::optional<std::filesystem::path> TemporaryPhotoFiles::temporaryFolder() {
  std::error_code failed;
  std::filesystem::path folder = std::filesystem::temp_directory_path(failed);
  if (failed) return std::nullopt;
  return folder;
}

bool TemporaryPhotoFiles::makeFolder() {
  if (folder_) return true;
  std::optional<std::filesystem::path> parent = parent_ ? parent_ : parentFolder(home_.value_or(""));
  if (!parent) return false;
  // mkdtemp makes the folder for its owner alone, under a name nobody could have taken first.
  std::string pattern =
      (*parent / (std::string(kFolderPrefix) + std::to_string(::getpid()) + "-" + std::string(kRandomPart, 'X')))
          .string();
  if (!::mkdtemp(pattern.data())) return false;
  // Decrypted photos must not outlive the program, however a session ends it.
  cleanupSlot_ = TemporaryFileCleanup::addFolder(pattern);
  if (!cleanupSlot_) {
    SignalSafeTreeRemoval::removeNow(pattern.c_str());
    return false;
  }
  folder_ = std::filesystem::path(pattern);
  return true;
}

QFuture<TemporaryPhotoFiles::Files> TemporaryPhotoFiles::copy(const std::vector<const ImageItem*>& items,
                                                              std::optional<CopyId> copy) {
  auto promise = std::make_shared<QPromise<Files>>();
  QFuture<Files> future = promise->future();
  promise->start();
  if (items.empty() || !makeFolder()) {
    promise->addResult(Files{});
    promise->finish();
    return future;
  }

  // The first photo of each name goes into the first folder, the second of that name into the
  // next, and so on, so that no photo must take a numbered name. Letter case is ignored, in case
  // the temporary folder's file system ignores it.
  std::vector<std::vector<std::size_t>> folders;
  std::map<std::string, std::size_t> seen;
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::size_t taken = seen[CaseInsensitiveLookup::lowerCased(items[i]->fileName())]++;
    if (taken == folders.size()) folders.emplace_back();
    folders[taken].push_back(i);
  }

  auto copying = std::make_shared<Copying>(items.size(), folders.size(), promise);
  // Every folder and batch first, so that a discard finds them all however early it comes.
  std::vector<std::vector<std::size_t>> placed;
  std::vector<std::shared_ptr<ExportBatch>> batches;
  for (const std::vector<std::size_t>& places : folders) {
    std::string pattern = (*folder_ / "fotolode-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      copying->batchFinished();
      continue;
    }
    copying->folders.emplace_back(pattern);
    std::vector<const ImageItem*> photos;
    photos.reserve(places.size());
    for (std::size_t place : places) photos.push_back(items[place]);
    batches.push_back(ExportBatch::create(ExportRequest{std::move(photos), copying->folders.back(), {}}));
    copying->batches.push_back(batches.back());
    placed.push_back(places);
  }
  if (copy) copies_[*copy] = copying;
  for (std::size_t b = 0; b < batches.size(); ++b) {
    batches[b]->addTo(work_.pieces(),
                      [copying, places = placed[b], destination = copying->folders[b]](const ExportBatch& batch) {
                        for (std::size_t i = 0; i < places.size(); ++i) {
                          if (const auto& written = batch.results()[i])
                            copying->files[places[i]] = destination / *written;
                        }
                        copying->batchFinished();
                      });
  }
  return future;
}

void TemporaryPhotoFiles::discard(CopyId copy) {
  auto found = copies_.find(copy);
  if (found == copies_.end()) return;
  std::shared_ptr<Copying> copying = std::move(found->second);
  copies_.erase(found);
  copying->discard();
}

std::size_t TemporaryPhotoFiles::removeStaleFolders(const std::filesystem::path& parent) {
  std::size_t removed = 0;
  std::error_code failed;
  for (std::filesystem::directory_iterator entry(parent, failed), end; !failed && entry != end;
       entry.increment(failed)) {
    const std::string name = entry->path().filename().string();
    std::optional<pid_t> owner = ownerOf(name);
    if (!owner || *owner == ::getpid() || processRuns(*owner)) continue;
    struct stat status {};
    if (::lstat(entry->path().c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid()) {
      continue;
    }
    if (SignalSafeTreeRemoval::removeNow(entry->path().c_str())) ++removed;
  }
  return removed;
}

}  // namespace fotolode::ui
