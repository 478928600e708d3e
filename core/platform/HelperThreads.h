#pragma once

#include <cstddef>
#include <functional>

namespace fotolode {

// Runs `helperWork` on up to `helpers` threads of their own and `ownWork` on the calling thread,
// and returns once every one has ended. Fewer helpers run where the system gives no more
// threads, so the work must be shared out as it is taken (a counter of the callers' own): the
// calling thread then does what no helper took.
void runWithHelpers(std::size_t helpers, const std::function<void()>& helperWork, const std::function<void()>& ownWork);

// The same, with the same work on every thread.
inline void runWithHelpers(std::size_t helpers, const std::function<void()>& work) {
  runWithHelpers(helpers, work, work);
}

}  // namespace fotolode
