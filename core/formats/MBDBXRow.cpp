/*
 * Holds the two setters of a catalogue row that decide something: whether a key is worth keeping,
 * and which type a mode stands for.
 */
#include "formats/MBDBXRow.h"

#include "formats/FormatMessages.h"
#include "platform/SystemLog.h"

namespace fotolode {

void MBDBXRow::setEncryption(ByteView storedKey, std::uint64_t plainSize) {
  if (storedKey.empty()) {
    encryption_.reset();
    return;
  }
  // Copies the key bytes, so the row does not depend on the buffer behind storedKey.
  encryption_ = std::make_unique<const Encryption>(Encryption{std::string(asText(storedKey)), plainSize});
}

void MBDBXRow::setTypeFromMode(std::uint64_t mode, LimitedLog* log) {
  switch (mode) {
    case 0x41:
      type_ = kDirectory;
      return;
    case 0x81:
    case 0xA1:
      type_ = kFile;
      return;
    default:
      type_ = kOther;
      if (log) {
        log->write(format_messages::kOtherMode, {mode, path_});
      } else {
        SystemLog::write(format_messages::kOtherMode, {mode, path_});
      }
      return;
  }
}

}  // namespace fotolode
