/*
 * Turns the bytes of a keybag into its salts, round counts and class keys, or into a reason why it
 * cannot. One loop cuts the buffer into blocks, checking each length before the value is touched;
 * whether a class key has begun decides what a tag means. Once the blocks end, the bag is checked
 * as a whole: required attributes, paired ones and the cost in rounds. The first problem ends the
 * parse, so a caller gets a complete bag or none.
 */
#include "formats/BackupKeybag.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace fotolode {
namespace {

constexpr std::size_t kBlockHeaderSize = 8;

// Takes the first 4 bytes, most significant first: 00 00 27 10 becomes 0x2710, or 10,000. The
// caller must have made sure that 4 are there.
std::uint32_t bigEndian32(ByteView bytes) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | std::to_integer<std::uint32_t>(bytes[i]);
  return value;
}

// A tag as text for a reason, its unprintable bytes as dots.
std::string tagText(ByteView tag) {
  std::string text;
  for (std::byte b : tag) {
    char c = static_cast<char>(b);
    // Bytes from 0x80 up become dots whether char is signed or not: signed, they are negative and
    // fail the first test; unsigned, they fail the second.
    text.push_back(c >= 0x20 && c < 0x7F ? c : '.');
  }
  return text;
}

// Both members point into the buffer given to parse; what the bag keeps is copied out of it.
struct Block {
  std::string_view tag;
  ByteView value;
};

}  // namespace

Result<BackupKeybag, KeybagFailure> BackupKeybag::parse(ByteView bytes) {
  auto fail = [](std::string reason) { return KeybagFailure{std::move(reason)}; };
  if (bytes.empty()) return fail("the keybag is empty");

  BackupKeybag bag;
  bool ownUuidSeen = false;
  bool inClassKey = false;
  // Stays empty until an ITER block is read, so a missing block and a count of zero get different
  // reasons.
  std::optional<std::uint32_t> iterations;
  // Which of the current class key's fields were given.
  bool classGiven = false;
  bool wrappedKeyGiven = false;
  std::size_t offset = 0;
  std::size_t index = 0;
  std::vector<std::string_view> attributesSeen;

  // Runs wherever a class key ends: at the next UUID and after the last block. The key is already
  // in the list, so the list's size numbers it from 1 in the reason.
  auto finishClassKey = [&]() -> std::optional<KeybagFailure> {
    if (!inClassKey) return std::nullopt;
    const std::string which = "class key " + std::to_string(bag.classKeys.size());
    if (!classGiven) return KeybagFailure{which + " has no CLAS block"};
    if (!wrappedKeyGiven) return KeybagFailure{which + " has no WPKY block"};
    return std::nullopt;
  };

  while (offset < bytes.size()) {
    ++index;
    std::size_t remaining = bytes.size() - offset;
    // Without this check, subtracting the header size below would wrap around to a huge number.
    if (remaining < kBlockHeaderSize) {
      return fail("the keybag ends inside the header of block " + std::to_string(index) + ", at byte " +
                  std::to_string(offset));
    }
    ByteView tag = bytes.subspan(offset, 4);
    std::uint32_t length = bigEndian32(bytes.subspan(offset + 4, 4));
    // Compares with what is left instead of adding to the offset, so a huge length cannot
    // overflow. With 20 bytes remaining, 12 follow the header: a length of 12 passes, 13 fails.
    if (length > remaining - kBlockHeaderSize) {
      return fail("block " + std::to_string(index) + " (" + tagText(tag) + ") says it holds " + std::to_string(length) +
                  " bytes, but only " + std::to_string(remaining - kBlockHeaderSize) + " follow");
    }
    Block block{asText(tag), bytes.subspan(offset + kBlockHeaderSize, length)};
    // Moved on before the tag is looked at, so the continue below and unknown tags still reach the
    // next block.
    offset += kBlockHeaderSize + length;

    auto number = [&](std::uint32_t& into) -> std::optional<KeybagFailure> {
      if (block.value.size() != 4) {
        return KeybagFailure{std::string(block.tag) + " holds " + std::to_string(block.value.size()) +
                             " bytes, not the 4 of a number"};
      }
      into = bigEndian32(block.value);
      return std::nullopt;
    };
    auto salt = [&](Bytes& into) -> std::optional<KeybagFailure> {
      if (block.value.empty() || block.value.size() > kMaximumSaltSize) {
        return KeybagFailure{std::string(block.tag) + " holds " + std::to_string(block.value.size()) +
                             " bytes, not a salt of 1 to " + std::to_string(kMaximumSaltSize)};
      }
      into.assign(block.value.begin(), block.value.end());
      return std::nullopt;
    };

    // The bag's own attributes are taken once, before the class keys; among them, a block of such
    // a tag is no attribute of the bag's and is passed over like any other unknown block.
    const bool bagAttribute =
        !inClassKey && (block.tag == "SALT" || block.tag == "ITER" || block.tag == "DPSL" || block.tag == "DPIC");
    if (bagAttribute) {
      if (std::find(attributesSeen.begin(), attributesSeen.end(), block.tag) != attributesSeen.end()) {
        return fail("the keybag has a second " + std::string(block.tag) + " block");
      }
      attributesSeen.push_back(block.tag);
    }

    std::optional<KeybagFailure> problem;
    if (block.tag == "UUID") {
      // The first UUID is the bag's own; each later one begins a class key.
      if (!ownUuidSeen && !inClassKey) {
        ownUuidSeen = true;
        continue;
      }
      // The previous key is checked before the new one is added, since finishClassKey judges the
      // flags reset below and names the last key in the list.
      if ((problem = finishClassKey())) return *problem;
      bag.classKeys.emplace_back();
      inClassKey = true;
      classGiven = false;
      wrappedKeyGiven = false;
    } else if (bagAttribute && block.tag == "SALT") {
      problem = salt(bag.salt);
    } else if (bagAttribute && block.tag == "ITER") {
      std::uint32_t value = 0;
      problem = number(value);
      iterations = value;
    } else if (bagAttribute && block.tag == "DPSL") {
      Bytes value;
      problem = salt(value);
      bag.dataProtectionSalt = std::move(value);
    } else if (bagAttribute && block.tag == "DPIC") {
      std::uint32_t value = 0;
      problem = number(value);
      bag.dataProtectionIterations = value;
    } else if (inClassKey && block.tag == "CLAS") {
      problem = number(bag.classKeys.back().protectionClass);
      classGiven = true;
    } else if (inClassKey && block.tag == "WRAP") {
      problem = number(bag.classKeys.back().wrap);
    } else if (inClassKey && block.tag == "KTYP") {
      problem = number(bag.classKeys.back().keyType);
    } else if (inClassKey && block.tag == "WPKY") {
      bag.classKeys.back().wrappedKey.assign(block.value.begin(), block.value.end());
      wrappedKeyGiven = true;
    }
    // Every other block (VERS, TYPE, HMCK, the bag's own WRAP, PBKY, ...) is not needed to unlock.
    if (problem) return *problem;
  }
  // No UUID follows the last class key, so it is checked here.
  if (auto problem = finishClassKey()) return *problem;

  if (bag.salt.empty()) return fail("the keybag has no SALT block");
  if (!iterations) return fail("the keybag has no ITER block");
  if (bag.dataProtectionSalt.has_value() != bag.dataProtectionIterations.has_value()) {
    return fail(bag.dataProtectionSalt ? "the keybag has a DPSL block but no DPIC"
                                       : "the keybag has a DPIC block but no DPSL");
  }
  auto checkRounds = [&](std::string_view tag, std::uint32_t rounds) -> std::optional<KeybagFailure> {
    if (rounds == 0) return KeybagFailure{"the keybag's " + std::string(tag) + " asks for no rounds of key derivation"};
    if (rounds > kMaximumRounds) {
      return KeybagFailure{"the keybag's " + std::string(tag) + " asks for " + std::to_string(rounds) +
                           " rounds of key derivation, more than the " + std::to_string(kMaximumRounds) +
                           " any backup uses"};
    }
    return std::nullopt;
  };
  if (auto problem = checkRounds("ITER", *iterations)) return *problem;
  bag.iterations = *iterations;
  if (bag.dataProtectionIterations) {
    if (auto problem = checkRounds("DPIC", *bag.dataProtectionIterations)) return *problem;
  }
  // Each count may pass alone while the sum does not: 15,000,000 twice makes 30,000,000.
  // totalRounds reads bag.iterations, so that must be set first.
  if (bag.totalRounds() > kMaximumRounds) {
    return fail("the keybag asks for " + std::to_string(bag.totalRounds()) +
                " rounds of key derivation in all, more than the " + std::to_string(kMaximumRounds) +
                " any backup uses");
  }
  if (bag.classKeys.empty()) return fail("the keybag holds no class keys");
  return bag;
}

}  // namespace fotolode
