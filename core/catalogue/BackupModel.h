#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "catalogue/DecoderKind.h"
#include "formats/BackupDecoderDelegate.h"
#include "formats/BackupUnlocker.h"
#include "formats/LoadOutcome.h"
#include "formats/MediaList.h"
#include "formats/SecureBytes.h"
#include "items/PhotoSource.h"
#include "platform/TimePoint.h"

namespace fotolode {

class ImageItem;
class NotificationCenter;

// What a successful unlock changed.
struct BackupUnlocked {
  // The catalogue itself was encrypted (backups since iOS 10.2): the content is not ready until
  // it has been loaded again, decrypted.
  bool mustLoadAgain = false;
};

// One backup folder: its identity, read from its info.plist, the decoder for its layout, and its
// photos once loaded. The photo list is loaded once, on a thread of its own; everything else may
// be asked from any thread.
class BackupModel : public PhotoSource {
 public:
  // None when the folder is not a usable backup (no readable info.plist dictionary, or no decoder
  // for its product version); the reason is logged.
  static std::unique_ptr<BackupModel> create(const std::filesystem::path& path);
  // As create(), posting the loading notifications to `center` instead of the default centre.
  static std::unique_ptr<BackupModel> create(const std::filesystem::path& path, NotificationCenter& center);
  // A backup over a decoder of the caller's choosing (tests).
  BackupModel(std::filesystem::path path, std::unique_ptr<BackupDecoderDelegate> decoder, DecoderKind kind,
              NotificationCenter& center);

  BackupModel(const BackupModel&) = delete;
  BackupModel& operator=(const BackupModel&) = delete;
  ~BackupModel() override;

  const std::optional<std::string>& deviceName() const { return deviceName_; }
  const std::optional<std::string>& productVersion() const { return productVersion_; }
  // The "Product Type" value of info.plist: the model's code ("iPhone10,3", "iPad7,5").
  const std::optional<std::string>& productType() const { return productType_; }
  const std::filesystem::path& path() const { return path_; }
  // The "Last Backup Date" of info.plist where it has one, else the modification time of the file.
  const std::optional<TimePoint>& date() const { return date_; }

  // The display name: the date in the user's long date style, nothing else.
  std::string name() const;
  // "<device name> - <date>", for diagnostics.
  std::string description() const;
  // The image resource every backup row shows.
  static constexpr std::string_view kIconResource = "Source-List-Icon.png";

  DecoderKind decoderKind() const { return decoderKind_; }
  // The decoder itself. Its photo list is only safe to read once the content is ready.
  BackupDecoderDelegate& delegate() { return *delegate_; }
  const BackupDecoderDelegate& delegate() const { return *delegate_; }

  // True while a background load runs.
  bool processing() const { return processing_.load(); }
  void setProcessing(bool processing) { processing_.store(processing); }
  // True once the decoder's contents are loaded; never false again.
  bool contentReady() const { return contentReady_.load(); }
  void setContentReady(bool ready) { contentReady_.store(ready); }

  // Starts a background load and returns at once; does nothing while one is already starting or
  // running. Each load posts the started and the finished notification; only the first decodes.
  // An observer of the finished notification may ask for the next load from the loading thread.
  void prepareContent();
  // Loads as prepareContent() does, on the backup's own loading thread with both notifications,
  // and returns once no load of this backup runs any more (waitForLoad): how reading the catalogue
  // went. For callers without an event loop of their own (the command line). Not to be called
  // from an observer of this backup's notifications.
  LoadOutcome loadAndWait();
  // Waits until no loading thread of this backup runs any more, the posting of its notifications
  // included, and also for the loads that observers ask for while it waits. Not to be called
  // from an observer of this backup's notifications.
  void waitForLoad();

  bool encrypted() const;
  // Whether the backup is encrypted, known before it loads: what its Manifest.plist says, read
  // once, until the load decides. For what describes a backup before it is opened.
  bool markedEncrypted() const;

  // Unlocks an encrypted backup with its password, so that its photos are listed and read as for
  // any other backup. The key derivation takes seconds (10,000,000 rounds in backups since iOS
  // 10.2), so call it off the GUI thread; no lock of the backup is held meanwhile, and the backup
  // answers every other call as before. The password is only read; keys stay in memory, wiped
  // when the backup goes, and nothing is written beside the backup.
  //
  // Where the catalogue itself was encrypted, the answer says so and contentReady() is false
  // again: the next prepareContent() loads the decrypted catalogue, with both notifications, as
  // for any other load, and the next imageItems() builds the photos anew (items handed out before
  // stay alive, unchanged, for as long as the backup). Where only the files were encrypted (iOS 4
  // to 9), the photo list stays and the photos' bytes are decrypted from now on. Once unlocked, a
  // further call succeeds at once without a password check.
  //
  // Fails with WrongPassword, with DamagedKeybag and its reason (Manifest.plist, its keybag or
  // its ManifestKey cannot be used), with NotEncrypted (not encrypted, or a layout before iOS 4,
  // whose keys no password unlocks), or with Cancelled once a stop is requested through `stop`,
  // which ends the derivation within moments and leaves the backup as it was.
  Result<BackupUnlocked, UnlockFailure> unlock(const SecureBytes& password, const std::stop_token& stop = {});
  // Whether unlock() has succeeded.
  bool unlocked() const;
  // How reading the catalogue went; NotLoaded until the content is ready. Anything but Complete is
  // logged once, when the decoder has loaded.
  LoadOutcome loadOutcome() const;
  // The decoder's photo paths; loads on the calling thread if nothing is loaded, and waits for a
  // background load that is running instead of starting another.
  std::vector<std::string> imagePaths();
  // The items, built once from the published list's listing: every record of it (the layout's
  // photos, and beside them videos and the stills its rule leaves out), in the layout's order, or
  // by the time taken where the backup's photo library speaks. A Live Photo's video and an edited
  // rendering ride with their item and are no items of their own.
  const std::vector<std::unique_ptr<ImageItem>>& imageItems();
  // The list the decoder published; none until the content is ready.
  std::shared_ptr<const MediaList> media() const;
  // Reads, once per loaded catalogue, the time each item was taken from its own bytes (a still's
  // EXIF, a video's movie header) where the photo library gave none, and publishes the list again
  // with them; the load itself stays a read of the catalogue alone. Reads a little of every such
  // item, so call it off the GUI thread; does nothing until the content is ready. Items handed out
  // before stay alive, unchanged; the next imageItems() builds them anew.
  void readCaptureTimes();
  // Nothing until the content is ready: before that the decoder's list is still being written.
  MediaContent open(const MediaRecord& record) const override;
  std::optional<Bytes> read(const MediaRecord& record) const override;
  // By unique path, as the decoder's dataForFileAtPath answers.
  std::optional<Bytes> imageDataForPath(const std::string& uniquePath) const;

 private:
  BackupModel(std::filesystem::path path, std::optional<std::string> deviceName,
              std::optional<std::string> productVersion, std::optional<TimePoint> date, DecoderKind kind,
              NotificationCenter& center);
  void load();
  // The published list, loaded on the calling thread where nothing is published yet.
  std::shared_ptr<const MediaList> loadedMedia();
  // Once per backup: the decoder's outcome, when it is not Complete. Called with contentMutex_ held.
  void logOutcomeOnce();

  std::optional<std::string> deviceName_;
  std::optional<std::string> productVersion_;
  std::optional<std::string> productType_;
  std::filesystem::path path_;
  std::optional<TimePoint> date_;
  DecoderKind decoderKind_;
  std::unique_ptr<BackupDecoderDelegate> delegate_;
  // The items and the list whose records they refer to.
  struct Items {
    std::shared_ptr<const MediaList> list;
    std::vector<std::unique_ptr<ImageItem>> items;
  };
  std::unique_ptr<Items> imageItems_;
  // Items built before an unlock replaced them, kept so that no reference handed out dangles.
  std::vector<std::unique_ptr<Items>> retiredItems_;
  std::atomic<bool> processing_{false};
  std::atomic<bool> contentReady_{false};

  NotificationCenter& center_;
  // Held while the decoder loads or is first asked for its photos: one load at a time.
  mutable std::mutex contentMutex_;
  std::mutex itemsMutex_;
  // Set from the moment prepareContent decides to load until the load has lowered `processing`,
  // so that deciding and starting are one step.
  std::atomic<bool> loadPending_{false};
  bool outcomeLogged_ = false;     // guarded by contentMutex_
  bool captureTimesRead_ = false;  // guarded by contentMutex_
  mutable std::once_flag manifestRead_;
  mutable bool manifestSaysEncrypted_ = false;  // written once, under manifestRead_
  // One loading thread: joined only once it has finished, or by waitForLoad and the destructor.
  struct Loader {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> finished;
  };
  // Guards loaders_ and joining_; never held while joining, since a thread being joined may
  // still be posting to an observer that asks for the next load.
  std::mutex threadMutex_;
  std::condition_variable loadersJoined_;
  std::vector<Loader> loaders_;
  int joining_ = 0;  // waitForLoad calls joining threads they took out of loaders_
};

}  // namespace fotolode
