#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "JsonWriter.h"
#include "formats/MediaRecord.h"

namespace fotolode {
class ImageItem;
}

namespace fotolode::cli {

// The size an export of the record would write; `companion` for a Live Photo's video or an edited
// rendering, which have no item of their own.
using ItemSize = std::function<std::optional<std::uint64_t>(const MediaRecord& record, bool companion)>;

// The fields of one item in a --json listing, the same in the listing of a backup and of a device,
// written into the object the caller has begun (and ends, after any fields of its own).
void writeItemFields(JsonWriter& json, const ImageItem& item, const ItemSize& sizeOf);

}  // namespace fotolode::cli
