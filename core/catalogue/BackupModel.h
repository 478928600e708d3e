#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/BackupDecoderDelegate.h"
#include "catalogue/DecoderKind.h"
#include "platform/TimePoint.h"

namespace fotolode {

// One backup folder: its identity, read from its info.plist, and the decoder for its layout.
class BackupModel {
 public:
  // None when the folder is not a usable backup (no readable info.plist dictionary, or no decoder
  // for its product version); the reason is logged.
  static std::unique_ptr<BackupModel> create(const std::filesystem::path& path);

  BackupModel(const BackupModel&) = delete;
  BackupModel& operator=(const BackupModel&) = delete;
  ~BackupModel();

  const std::optional<std::string>& deviceName() const { return deviceName_; }
  const std::optional<std::string>& productVersion() const { return productVersion_; }
  const std::filesystem::path& path() const { return path_; }
  // The modification time of info.plist, not a value inside it.
  const std::optional<TimePoint>& date() const { return date_; }

  // The display name: the date in the user's long date style, nothing else.
  std::string name() const;
  // "<device name> - <date>", for diagnostics.
  std::string description() const;
  // The image resource every backup row shows.
  static constexpr std::string_view kIconResource = "Source-List-Icon.png";

  DecoderKind decoderKind() const { return decoderKind_; }
  BackupDecoderDelegate& delegate() { return *delegate_; }
  const BackupDecoderDelegate& delegate() const { return *delegate_; }

 private:
  BackupModel(std::filesystem::path path, std::optional<std::string> deviceName,
              std::optional<std::string> productVersion, std::optional<TimePoint> date, DecoderKind kind);

  std::optional<std::string> deviceName_;
  std::optional<std::string> productVersion_;
  std::filesystem::path path_;
  std::optional<TimePoint> date_;
  DecoderKind decoderKind_;
  std::unique_ptr<BackupDecoderDelegate> delegate_;
};

}  // namespace fotolode
