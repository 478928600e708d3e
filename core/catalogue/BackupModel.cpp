#include "catalogue/BackupModel.h"

#include "catalogue/CatalogueMessages.h"
#include "platform/CaseInsensitiveLookup.h"
#include "platform/FileAttributes.h"
#include "platform/LongDateFormatter.h"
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
  auto infoPath = CaseInsensitiveLookup::find(path, "info.plist");
  std::optional<PropertyList> info;
  if (infoPath) {
    auto parsed = PropertyListReader::readFile(*infoPath);
    if (parsed && parsed->asDictionary()) info = std::move(*parsed);
  }
  if (!info) {
    SystemLog::write(catalogue_messages::kNoInfoPlist, {path});
    return nullptr;
  }

  auto deviceName = textForKey(*info, "Device Name");
  auto productVersion = textForKey(*info, "Product Version");
  std::optional<TimePoint> date;
  if (auto attributes = FileAttributes::ofPath(*infoPath)) date = attributes->modificationTime;

  auto kind = decoderKindForVersion(productVersion);
  if (!kind) {
    SystemLog::write(catalogue_messages::kNoDecoder, {productVersion, path});
    return nullptr;
  }
  if (*kind == DecoderKind::iOS5) {
    SystemLog::write(catalogue_messages::kProcessing, {path, deviceName, productVersion});
  }
  return std::unique_ptr<BackupModel>(
      new BackupModel(path, std::move(deviceName), std::move(productVersion), date, *kind));
}

BackupModel::BackupModel(std::filesystem::path path, std::optional<std::string> deviceName,
                         std::optional<std::string> productVersion, std::optional<TimePoint> date, DecoderKind kind)
    : deviceName_(std::move(deviceName)),
      productVersion_(std::move(productVersion)),
      path_(std::move(path)),
      date_(date),
      decoderKind_(kind),
      delegate_(makeDecoder(kind, path_)) {}

BackupModel::~BackupModel() = default;

std::string BackupModel::name() const { return date_ ? LongDateFormatter::shared().format(*date_) : std::string(); }

std::string BackupModel::description() const {
  return SystemLog::format("%@ - %@", {deviceName_, date_ ? defaultDateText(*date_) : std::string("(null)")});
}

}  // namespace fotolode
