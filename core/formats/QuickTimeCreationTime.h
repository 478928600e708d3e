#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/Bytes.h"
#include "platform/TimePoint.h"

namespace fotolode {

// Up to `count` bytes of an item from `offset` on (fewer at its end), or none where reading failed.
using ByteRangeReader = std::function<std::optional<Bytes>(std::uint64_t offset, std::size_t count)>;

// The creation time a QuickTime or MP4 file keeps in its movie header (the `mvhd` box inside
// `moov`), found by walking box headers with small reads, so a video is never read whole; none
// where the file has no such box, leaves the time unset, or its boxes do not add up. `size` is
// the file's length: no box is believed beyond it.
std::optional<TimePoint> quickTimeCreationTime(std::uint64_t size, const ByteRangeReader& read);

// The same, for bytes already in memory.
std::optional<TimePoint> quickTimeCreationTime(ByteView bytes);

}  // namespace fotolode
