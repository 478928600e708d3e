#pragma once

#include <filesystem>

#include "items/ExportRequest.h"

class QSettings;

namespace fotolode::ui {

// What the export panel remembers between runs: the options last chosen and the folder last
// exported into. Without settings, the defaults and nothing remembered.
class ExportSettings {
 public:
  static constexpr const char* kEditedKey = "export/edited";
  static constexpr const char* kCompatibleKey = "export/compatible";
  static constexpr const char* kFoldersByMonthKey = "export/foldersByMonth";
  static constexpr const char* kSkipExistingKey = "export/skipExisting";
  static constexpr const char* kLastFolderKey = "export/lastFolder";

  static ExportOptions options(const QSettings* settings);
  static void setOptions(QSettings* settings, const ExportOptions& options);

  // Where the panel opens: the folder last exported into while it still is one, else the
  // Pictures folder of `home`, else `home`.
  static std::filesystem::path startFolder(const QSettings* settings, const std::filesystem::path& home);
  static void setLastFolder(QSettings* settings, const std::filesystem::path& folder);
};

}  // namespace fotolode::ui
