#include "catalogue/DecoderKind.h"

#include "formats/iOS2Decoder.h"
#include "formats/iOS3Decoder.h"
#include "formats/iOS4Decoder.h"
#include "formats/iOS5Decoder.h"
#include "platform/VersionComparison.h"

namespace fotolode {

std::optional<DecoderKind> decoderKindForVersion(const std::optional<std::string>& productVersion) {
  constexpr std::pair<std::string_view, DecoderKind> kThresholds[] = {
      {"5", DecoderKind::iOS5}, {"4", DecoderKind::iOS4}, {"3", DecoderKind::iOS3}, {"1", DecoderKind::iOS2}};
  std::optional<std::string_view> version;
  if (productVersion) version = *productVersion;
  for (const auto& [threshold, kind] : kThresholds) {
    if (compareVersions(version, threshold) >= 0) return kind;
  }
  return std::nullopt;
}

std::string_view decoderName(DecoderKind kind) {
  switch (kind) {
    case DecoderKind::iOS5:
      return "iOS5Decoder";
    case DecoderKind::iOS4:
      return "iOS4Decoder";
    case DecoderKind::iOS3:
      return "iOS3Decoder";
    case DecoderKind::iOS2:
      return "iOS2Decoder";
  }
  return "";
}

std::unique_ptr<BackupDecoderDelegate> makeDecoder(DecoderKind kind, const std::filesystem::path& backupFolder) {
  switch (kind) {
    case DecoderKind::iOS5:
      return std::make_unique<iOS5Decoder>(backupFolder);
    case DecoderKind::iOS4:
      return std::make_unique<iOS4Decoder>(backupFolder);
    case DecoderKind::iOS3:
      return std::make_unique<iOS3Decoder>(backupFolder);
    case DecoderKind::iOS2:
      return std::make_unique<iOS2Decoder>(backupFolder);
  }
  return nullptr;
}

}  // namespace fotolode
