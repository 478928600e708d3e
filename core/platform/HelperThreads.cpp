#include "platform/HelperThreads.h"

#include <system_error>
#include <thread>
#include <vector>

namespace fotolode {

void runWithHelpers(std::size_t helpers, const std::function<void()>& helperWork,
                    const std::function<void()>& ownWork) {
  std::vector<std::jthread> threads;
  threads.reserve(helpers);
  for (std::size_t helper = 0; helper < helpers; ++helper) {
    try {
      threads.emplace_back(helperWork);
    } catch (const std::system_error&) {
      // No thread to be had: those already started and this one do what is left.
      break;
    }
  }
  ownWork();
}

}  // namespace fotolode
