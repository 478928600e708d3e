#include "catalogue/BackupModel.h"

#include "catalogue/CatalogueMessages.h"
#include "catalogue/LoadingNotifications.h"
#include "catalogue/UserTexts.h"
#include "formats/ManifestPlist.h"
#include "items/ImageItem.h"
#include "platform/CaseInsensitiveLookup.h"
#include "platform/FileAttributes.h"
#include "platform/LongDateFormatter.h"
#include "platform/NotificationCenter.h"
#include "platform/PropertyListReader.h"
#include "platform/SystemLog.h"

namespace fotolode {
namespace {

std::optional<std::string> textForKey(const PropertyList& dictionary, std::string_view key) {
  if (const std::string* text = dictionary.stringForKey(key)) return *text;
  return std::nullopt;
}

}  // namespace

std::unique_ptr<BackupModel> BackupModel::create(const std::filesystem::path& path) {
  return create(path, NotificationCenter::defaultCenter());
}

std::unique_ptr<BackupModel> BackupModel::create(const std::filesystem::path& path, NotificationCenter& center) {
  auto infoPath = CaseInsensitiveLookup::find(path, "info.plist");
  std::optional<PropertyList> info;
  // Why a file that is there is refused: a backup whose info.plist is damaged or hostile is not
  // one that lacks it.
  std::optional<std::string> refused;
  if (infoPath) {
    auto parsed = PropertyListReader::readFile(*infoPath);
    if (parsed && parsed->asDictionary()) info = std::move(*parsed);
    else if (parsed) refused = "not a dictionary";
    else if (parsed.error() != PropertyListError::FileMissing) refused = describe(parsed.error());
  }
  if (!info) {
    if (refused) SystemLog::write(catalogue_messages::kUnusableInfoPlist, {path, *refused});
    else SystemLog::write(catalogue_messages::kNoInfoPlist, {path});
    return nullptr;
  }

  auto deviceName = textForKey(*info, "Device Name");
  auto productVersion = textForKey(*info, "Product Version");
  auto productType = textForKey(*info, "Product Type");
  // A backup reaches this system by copying, which gives info.plist the day of the copy; the date
  // the device recorded survives the copy.
  std::optional<TimePoint> date;
  if (const PropertyList* recorded = info->get("Last Backup Date")) date = recorded->asDate();
  if (!date) {
    if (auto attributes = FileAttributes::ofPath(*infoPath)) date = attributes->modificationTime;
  }

  auto layout = layoutForVersion(productVersion);
  if (!layout) {
    SystemLog::write(catalogue_messages::kNoDecoder, {productVersion, path});
    return nullptr;
  }
  if (layout->announced) {
    SystemLog::write(LogSeverity::Informational, catalogue_messages::kProcessing, {path, deviceName, productVersion});
  }
  auto backup = std::unique_ptr<BackupModel>(
      new BackupModel(path, std::move(deviceName), std::move(productVersion), date, layout->kind, center));
  backup->productType_ = std::move(productType);
  return backup;
}

BackupModel::BackupModel(std::filesystem::path path, std::optional<std::string> deviceName,
                         std::optional<std::string> productVersion, std::optional<TimePoint> date, DecoderKind kind,
                         NotificationCenter& center)
    : deviceName_(std::move(deviceName)),
      productVersion_(std::move(productVersion)),
      path_(std::move(path)),
      date_(date),
      decoderKind_(kind),
      delegate_(makeDecoder(kind, path_)),
      center_(center) {}

BackupModel::BackupModel(std::filesystem::path path, std::unique_ptr<BackupDecoderDelegate> decoder, DecoderKind kind,
                         NotificationCenter& center)
    : path_(std::move(path)), decoderKind_(kind), delegate_(std::move(decoder)), center_(center) {}

BackupModel::~BackupModel() {
  waitForLoad();
}

void BackupModel::prepareContent() {
  if (processing_) return;
  bool expected = false;
  if (!loadPending_.compare_exchange_strong(expected, true)) return;
  std::lock_guard lock(threadMutex_);
  // Threads that have finished are joined at once so they do not pile up; those still posting
  // their finished notification (perhaps the calling thread itself) are left to waitForLoad.
  std::erase_if(loaders_, [](Loader& loader) {
    if (!loader.finished->load()) return false;
    loader.thread.join();
    return true;
  });
  auto finished = std::make_shared<std::atomic<bool>>(false);
  loaders_.push_back(Loader{std::thread([this, finished] {
                              load();
                              // The last touch of this backup by the thread.
                              finished->store(true);
                            }),
                            finished});
}

LoadOutcome BackupModel::loadAndWait() {
  prepareContent();
  // A load already starting or running is waited for instead; the thread ends only after the
  // finished notification has been posted.
  waitForLoad();
  return loadOutcome();
}

void BackupModel::waitForLoad() {
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock lock(threadMutex_);
  for (;;) {
    std::vector<Loader> taken;
    std::erase_if(loaders_, [&](Loader& loader) {
      if (loader.thread.get_id() == self) return false;
      taken.push_back(std::move(loader));
      return true;
    });
    if (!taken.empty()) {
      ++joining_;
      lock.unlock();
      for (Loader& loader : taken) loader.thread.join();
      lock.lock();
      --joining_;
      loadersJoined_.notify_all();
      continue;  // an observer may have asked for another load meanwhile
    }
    if (joining_ == 0) return;
    // Another waiter is joining threads this one must not return before.
    loadersJoined_.wait(lock);
  }
}

void BackupModel::load() {
  center_.post(kStartedLoadingImageFileSystem, this);
  processing_ = true;
  {
    std::lock_guard lock(contentMutex_);
    if (!contentReady_) delegate_->loadContents();
    contentReady_ = true;
    logOutcomeOnce();
  }
  processing_ = false;
  loadPending_ = false;
  center_.post(kFinishedLoadingImageFileSystem, this);
}

bool BackupModel::encrypted() const {
  std::lock_guard lock(contentMutex_);
  return delegate_->encrypted();
}

bool BackupModel::markedEncrypted() const {
  // Once loaded, the decoder's own answer, read without waiting for the content lock that a load
  // holds for as long as it reads the catalogue.
  if (contentReady()) return delegate_->encrypted();
  if (decoderKind_ == DecoderKind::iOS2) return false;
  std::call_once(manifestRead_, [this] { manifestSaysEncrypted_ = manifestSaysEncrypted(path_); });
  return manifestSaysEncrypted_;
}

bool BackupModel::unlocked() const {
  return delegate_->unlocked();
}

Result<BackupUnlocked, UnlockFailure> BackupModel::unlock(const SecureBytes& password, const std::stop_token& stop) {
  if (!delegate_->canUnlock()) {
    return UnlockFailure::of(UnlockFailure::Kind::NotEncrypted,
                             TranslatableText(user_texts::kNoKeysToUnlock, {std::string(decoderName(decoderKind_))}));
  }
  if (delegate_->unlocked()) return BackupUnlocked{};
  // The slow part, with no lock held.
  auto keys = BackupUnlocker::unlock(path_, password, stop);
  if (!keys) return keys.error();
  bool mustLoadAgain = false;
  {
    // Waits for a load that runs, so the decoder is never changed under it.
    std::lock_guard lock(contentMutex_);
    if (delegate_->unlocked()) return BackupUnlocked{};
    mustLoadAgain = delegate_->unlockWithKeys(std::move(*keys));
    if (mustLoadAgain) {
      contentReady_ = false;
      outcomeLogged_ = false;
      captureTimesRead_ = false;
    }
  }
  if (mustLoadAgain) {
    std::lock_guard lock(itemsMutex_);
    if (imageItems_) retiredItems_.push_back(std::move(imageItems_));
  }
  return BackupUnlocked{mustLoadAgain};
}

LoadOutcome BackupModel::loadOutcome() const {
  if (!contentReady_) return {};
  std::lock_guard lock(contentMutex_);
  return delegate_->loadOutcome();
}

void BackupModel::logOutcomeOnce() {
  if (outcomeLogged_) return;
  LoadOutcome outcome = delegate_->loadOutcome();
  if (outcome.status == LoadStatus::NotLoaded) return;
  outcomeLogged_ = true;
  if (outcome.status == LoadStatus::Encrypted) {
    // Not damage: the catalogue waits for its password, which the front ends ask for themselves.
    // A warning would still stand after the right password has unlocked it.
    SystemLog::write(LogSeverity::Informational, catalogue_messages::kCatalogueNotComplete,
                     {path_, outcome.describe()});
  } else if (outcome.status != LoadStatus::Complete) {
    SystemLog::write(catalogue_messages::kCatalogueNotComplete, {path_, outcome.describe()});
  }
}

std::shared_ptr<const MediaList> BackupModel::loadedMedia() {
  std::lock_guard lock(contentMutex_);
  if (!delegate_->media()) delegate_->loadContents();
  // Asking for the photos loads the decoder when nothing had: the content is ready from now on.
  contentReady_ = true;
  logOutcomeOnce();
  return delegate_->media();
}

std::vector<std::string> BackupModel::imagePaths() {
  auto list = loadedMedia();
  return list ? list->uniquePaths() : std::vector<std::string>{};
}

const std::vector<std::unique_ptr<ImageItem>>& BackupModel::imageItems() {
  std::lock_guard lock(itemsMutex_);
  if (!imageItems_) {
    auto items = std::make_unique<Items>();
    items->list = loadedMedia();
    if (items->list) {
      const auto& records = items->list->records();
      items->items.reserve(items->list->listing().size());
      for (std::size_t index : items->list->listing()) {
        items->items.push_back(std::make_unique<ImageItem>(records[index], *this));
      }
    }
    imageItems_ = std::move(items);
  }
  return imageItems_->items;
}

// The decoder's list is published once by the load and only read afterwards; before the content
// is ready there is nothing to read, and reading would race with the load.
std::shared_ptr<const MediaList> BackupModel::media() const {
  if (!contentReady_) return nullptr;
  return delegate_->media();
}

void BackupModel::readCaptureTimes() {
  {
    // An unlock waits for this, so the list is never published twice at once.
    std::lock_guard lock(contentMutex_);
    if (!contentReady_ || captureTimesRead_) return;
    delegate_->publishCaptureTimes();
    captureTimesRead_ = true;
  }
  std::lock_guard lock(itemsMutex_);
  if (imageItems_) retiredItems_.push_back(std::move(imageItems_));
}

MediaContent BackupModel::open(const MediaRecord& record) const {
  if (!contentReady_) return {};
  return delegate_->open(record);
}

std::optional<Bytes> BackupModel::read(const MediaRecord& record) const {
  if (!contentReady_) return std::nullopt;
  return delegate_->read(record);
}

std::optional<Bytes> BackupModel::imageDataForPath(const std::string& uniquePath) const {
  if (!contentReady_) return std::nullopt;
  return delegate_->dataForFileAtPath(uniquePath);
}

std::string BackupModel::name() const {
  return date_ ? LongDateFormatter::shared().format(*date_) : std::string();
}

std::string BackupModel::description() const {
  return SystemLog::format("%@ - %@", {deviceName_, date_ ? defaultDateText(*date_) : std::string("(null)")});
}

}  // namespace fotolode
