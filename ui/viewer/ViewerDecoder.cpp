#include "ui/viewer/ViewerDecoder.h"

#include <memory>

#include "catalogue/BackupModel.h"
#include "items/ImageItem.h"
#include "items/PhotoMetadataReader.h"
#include "ui/thumbnails/ContentBytes.h"
#include "ui/thumbnails/ThumbnailDecoder.h"
#include "ui/viewer/MediaDevice.h"

namespace fotolode::ui {

ViewerPicture ViewerDecoder::decode(const ImageItem& item, int edge, const std::filesystem::path& backupFolder,
                                    DecodeBudgets& budgets) {
  ViewerPicture picture;
  // Without a folder given (a device's library spans several backups), the item's own backup's.
  std::filesystem::path folder = backupFolder;
  if (folder.empty()) {
    if (const auto* backup = dynamic_cast<const BackupModel*>(&item.delegate())) folder = backup->path();
  }
  picture.metadata = PhotoMetadataReader::read(item.record(), item.open(), folder);
  if (item.record().kind != MediaKind::Photo) return picture;
  MediaContent content = item.open();
  if (std::holds_alternative<ReadOnlyFile>(content)) {
    std::unique_ptr<QIODevice> device = MediaDevice::open(std::move(content), ThumbnailDecoder::kLargestEncodedBytes);
    if (device) picture.image = ThumbnailDecoder::decode(*device, edge, budgets);
    return picture;
  }
  // Bytes in memory hold their share of the budget until the decode is done with them.
  ByteBudget::Lease held = budgets.encodedBytes.acquire(ThumbnailDecoder::kLargestEncodedBytes);
  std::optional<QByteArray> bytes = contentBytesInMemory(std::move(content), ThumbnailDecoder::kLargestEncodedBytes);
  if (!bytes || bytes->isEmpty()) return picture;
  held.shrinkTo(bytes->size());
  picture.image = ThumbnailDecoder::decode(*bytes, edge, budgets.decodeBytes);
  return picture;
}

}  // namespace fotolode::ui
