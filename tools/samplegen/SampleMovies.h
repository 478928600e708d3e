#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Bytes.h"

namespace fotolode::samples {

// A short real movie for a sample backup (H.264 in QuickTime, as a phone writes), its colours
// drawn from `seed`, turned upright by its display matrix where `portrait`; a placeholder of
// `placeholderBytes` where no encoder is installed.
Bytes sampleMovie(std::uint32_t seed, bool portrait, std::size_t placeholderBytes);

}  // namespace fotolode::samples
