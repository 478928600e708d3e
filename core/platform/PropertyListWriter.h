#pragma once

#include <string>

#include "platform/Bytes.h"
#include "platform/PropertyList.h"

namespace fotolode {

enum class PropertyListFormat { Xml, Binary };

// Encodes property lists; the core never writes into a backup, so this serves the sample
// generator and the tests' fixture builder.
class PropertyListWriter {
 public:
  static Bytes encode(const PropertyList& value, PropertyListFormat format);
};

}  // namespace fotolode
