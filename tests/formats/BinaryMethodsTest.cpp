/*
 * Pins how big-endian fields of different widths become numbers and how bytes become hex text.
 * Each row of the table goes through both number() and bigEndianInt(), because the two differ in
 * sign and in range.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>

#include "formats/BinaryMethods.h"

namespace fotolode {
namespace {

// Takes plain numbers because std::byte has no implicit conversion from them; the cast keeps only
// the low eight bits.
Bytes bytesOf(std::initializer_list<unsigned> values) {
  Bytes bytes;
  for (unsigned value : values) bytes.push_back(static_cast<std::byte>(value));
  return bytes;
}

struct NumberCase {
  const char* name;
  Bytes bytes;
  std::uint64_t number;
  std::int64_t bigEndianInt;
};

// GoogleTest finds this through the type's namespace and prints the row's name instead of its raw
// bytes.
void PrintTo(const NumberCase& c, std::ostream* out) {
  *out << c.name;
}

class ABigEndianField : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ABigEndianField, ReadsAsItsWidthSays) {
  EXPECT_EQ(number(GetParam().bytes), GetParam().number);
  EXPECT_EQ(bigEndianInt(GetParam().bytes), GetParam().bigEndianInt);
}

// Widths of 1, 2, 4 and 8 are read, and others give 0. Only bigEndianInt() is signed, from four
// bytes on: 80 00 00 00 is 2147483648 to number() and -2147483648 to it. Of eight bytes it keeps
// the low 32 bits, so 01 to 08 gives 0x05060708.
INSTANTIATE_TEST_SUITE_P(
    WidthTable, ABigEndianField,
    ::testing::Values(NumberCase{"Empty", {}, 0, 0}, NumberCase{"OneByte", bytesOf({0xFF}), 255, 255},
                      NumberCase{"TwoBytesNeverNegative", bytesOf({0xFF, 0xFF}), 65535, 65535},
                      NumberCase{"TwoBytesFirstMostSignificant", bytesOf({0x01, 0x02}), 0x0102, 0x0102},
                      NumberCase{"ThreeBytesGiveZero", bytesOf({0x01, 0x02, 0x03}), 0, 0},
                      NumberCase{"FourBytesLargestPositive", bytesOf({0x7F, 0xFF, 0xFF, 0xFF}), 0x7FFFFFFF, 2147483647},
                      NumberCase{"FourBytesSmallestNegative", bytesOf({0x80, 0x00, 0x00, 0x00}), 0x80000000,
                                 -2147483648LL},
                      NumberCase{"FourBytesAllSet", bytesOf({0xFF, 0xFF, 0xFF, 0xFF}), 0xFFFFFFFF, -1},
                      NumberCase{"FiveBytesGiveZero", bytesOf({1, 2, 3, 4, 5}), 0, 0},
                      NumberCase{"EightBytes", bytesOf({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}),
                                 0x0102030405060708, 0x05060708},
                      NumberCase{"EightBytesAllSetNarrowToMinusOne",
                                 bytesOf({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), 0xFFFFFFFFFFFFFFFF, -1},
                      NumberCase{"NineBytesGiveZero", Bytes(9, std::byte{0x01}), 0, 0}));

TEST(AHexString, WritesEachByteAsTwoUpperCaseDigits) {
  EXPECT_EQ(stringWithHexBytes(bytesOf({0x00, 0x0A, 0xFF})), "000AFF");
  EXPECT_EQ(stringWithHexBytes(bytesOf({0x01, 0xAB, 0xC3, 0x5E})), "01ABC35E");
  EXPECT_EQ(stringWithHexBytes({}), "");
}

}  // namespace
}  // namespace fotolode
