#pragma once

#include <vector>

#include "formats/MediaRecord.h"

namespace fotolode {

// The Camera Roll as one list where no photo library speaks for it: the records the layout's own
// rule lists, in their order and untouched in name and place, then the additions (records with
// inLayoutList false) in catalogue order. A MOV beside a HEIC, JPG or JPEG still of the same base
// name in the same folder is that Live Photo's video: it leaves the list and rides with its still.
// A record that knows no time taken is given its file's date as one (TakenSource::FileDate).
std::vector<MediaRecord> cameraRollListing(std::vector<MediaRecord> listed, std::vector<MediaRecord> additions);

}  // namespace fotolode
