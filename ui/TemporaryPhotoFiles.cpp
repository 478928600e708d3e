#include "ui/TemporaryPhotoFiles.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <map>
#include <memory>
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

// One copy's photos as their batches finish, each batch on the thread of its last photo.
struct CopyInProgress {
  CopyInProgress(std::size_t photos, std::size_t batches, std::shared_ptr<QPromise<TemporaryPhotoFiles::Files>> done)
      : files(photos), batchesLeft(batches), promise(std::move(done)) {}

  void batchFinished() {
    if (batchesLeft.fetch_sub(1) != 1) return;
    TemporaryPhotoFiles::Files written;
    for (auto& file : files) {
      if (file) written.push_back(std::move(*file));
    }
    promise->addResult(std::move(written));
    promise->finish();
  }

  // Each batch writes only the places of its own photos.
  std::vector<std::optional<std::filesystem::path>> files;
  std::atomic<std::size_t> batchesLeft;
  std::shared_ptr<QPromise<TemporaryPhotoFiles::Files>> promise;
};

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

TemporaryPhotoFiles::TemporaryPhotoFiles(BackgroundWork& work) : work_(work) {}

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
  std::optional<std::filesystem::path> parent = parent_ ? parent_ : temporaryFolder();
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

QFuture<TemporaryPhotoFiles::Files> TemporaryPhotoFiles::copy(const std::vector<const ImageItem*>& items) {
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

  auto copying = std::make_shared<CopyInProgress>(items.size(), folders.size(), promise);
  for (const std::vector<std::size_t>& places : folders) {
    std::string pattern = (*folder_ / "fotolode-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      copying->batchFinished();
      continue;
    }
    std::filesystem::path destination = pattern;
    std::vector<const ImageItem*> photos;
    photos.reserve(places.size());
    for (std::size_t place : places) photos.push_back(items[place]);
    ExportBatch::create(ExportRequest{std::move(photos), destination, {}})
        ->addTo(work_.pieces(), [copying, places, destination](const ExportBatch& batch) {
          for (std::size_t i = 0; i < places.size(); ++i) {
            if (const auto& written = batch.results()[i]) copying->files[places[i]] = destination / *written;
          }
          copying->batchFinished();
        });
  }
  return future;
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
