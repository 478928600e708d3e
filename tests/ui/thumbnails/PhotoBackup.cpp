/*
 * Builds an in-memory photo backup for the thumbnail tests, mixing readable JPEGs of differing
 * hues with damaged photos and photos without bytes. The photos go into a gated decoder that is
 * handed to the backup model, while the fixture keeps a plain pointer to it so tests can steer and
 * count reads. File names are derived from a photo's index.
 */
#include "PhotoBackup.h"

#include <algorithm>

#include <QColor>

#include "TestImages.h"
#include "items/ImageItem.h"

namespace fotolode::ui::testing {

namespace {

Bytes bytesOf(const QByteArray& array) {
  const auto* data = reinterpret_cast<const std::byte*>(array.constData());
  return {data, data + array.size()};
}

bool contains(const std::vector<int>& list, int value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

PhotoBackup::PhotoBackup(int count, std::vector<int> broken, std::vector<int> missing, std::string folder) {
  std::vector<GatedDecoder::Photo> photos;
  for (int i = 0; i < count; ++i) {
    GatedDecoder::Photo photo{"Media/DCIM/100APPLE/" + fileName(i), std::nullopt};
    // An index in both lists counts as broken, since this is tested first.
    if (contains(broken, i)) {
      photo.bytes = toBytes("\xFF\xD8\xFF\xE0 damaged beyond reading");
    } else if (!contains(missing, i)) {
      const QColor colour = QColor::fromHsv((i * 37) % 360, 200, 220);
      photo.bytes = bytesOf(encoded(twoColourImage(80, 60, colour, colour.darker()), "JPG"));
    }
    photos.push_back(std::move(photo));
  }
  auto gated = std::make_unique<GatedDecoder>(folder, std::move(photos));
  // Taken before the move below, which leaves gated empty.
  decoder = gated.get();
  backup = std::make_unique<BackupModel>(folder, std::move(gated), DecoderKind::iOS5, center);
  backup->imageItems();
}

std::string PhotoBackup::fileName(int index) const {
  std::string number = std::to_string(index);
  // Pads to four digits: 7 gives IMG_0007.JPG. The min keeps the unsigned subtraction from
  // wrapping, so 12345 gives IMG_12345.JPG.
  return "IMG_" + std::string(4 - std::min<std::size_t>(4, number.size()), '0') + number + ".JPG";
}

}  // namespace fotolode::ui::testing
