#pragma once

#include <memory>
#include <optional>

#include "formats/MediaList.h"
#include "platform/TimePoint.h"

namespace fotolode {

// The bytes a reader of a still's metadata is given: its EXIF sits in the first segments of a
// JPEG and in the header boxes of a HEIC.
inline constexpr std::size_t kStillMetadataPrefix = 256 * 1024;
// How much of a still that is a file of the backup is read first; the rest of the prefix only
// where these bytes give no time.
inline constexpr std::size_t kStillMetadataFirstRead = 64 * 1024;
// How far into a video that only comes as a stream (an encrypted file, decrypted on the way) the
// movie header is looked for; a file of the backup is walked box by box instead.
inline constexpr std::size_t kStreamedVideoPrefix = 8 * 1024 * 1024;

// When the item was taken as its own bytes say: a still's EXIF, a video's movie header; none
// where they say nothing usable. Reads only the first bytes it needs.
std::optional<TimePoint> captureTimeOf(MediaKind kind, MediaContent content);

// The same records in the same order, each one the photo library did not date given the time its
// own bytes say it was taken (TakenSource::Metadata) where they say one; the others keep theirs.
// Reads a little of every such item, so it runs after a load, never inside one.
std::shared_ptr<const MediaList> withCaptureTimes(const MediaList& list);

// The same list, with the size of every record's file that no pass has measured yet looked up
// (MediaList::withFileSizes), on several threads and without opening the files: for a listing
// that shows every item's size, where the pass above opened only the items the library did not
// date. The list itself where every size is known.
std::shared_ptr<const MediaList> withMeasuredFileSizes(const MediaList& list);

}  // namespace fotolode
