/*
 * Builds a new decoder, owned by the caller, for the layout kind that BackupModel picked from the
 * product version.
 */
#include "catalogue/DecoderKind.h"

#include "formats/iOS2Decoder.h"
#include "formats/iOS3Decoder.h"
#include "formats/iOS4Decoder.h"
#include "formats/iOS5Decoder.h"

namespace fotolode {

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
  // Reached only by a kind without a case above; BackupModel uses the result without a null check,
  // so a new kind needs its case here.
  return nullptr;
}

}  // namespace fotolode
