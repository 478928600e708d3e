#include "items/ExportTransform.h"

namespace fotolode {

ExportStages transformsFor(const ExportOptions& options) {
  (void)options;
  return {};
}

}  // namespace fotolode
