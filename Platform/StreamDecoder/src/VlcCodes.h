// Variable-length code lists of the MPEG-2 video syntax, as data. Codes are
// written as strings of '0' and '1' (blanks ignored); sign bits that follow a
// code are not part of it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace StreamDecoder {

struct VlcCode {
  const char* bits;
  int16_t value;
};

struct DctCode {
  const char* bits;
  uint8_t run;  // kDctEob / kDctEscape for the two special codes
  uint8_t level;
};

constexpr uint8_t kDctEob = 64;
constexpr uint8_t kDctEscape = 65;

struct CodeList {
  const VlcCode* codes;
  size_t count;
};

struct DctCodeList {
  const DctCode* codes;
  size_t count;
};

// Macroblock type flags carried as the value of the macroblock_type codes.
enum : int16_t {
  kMbQuant = 1,
  kMbForward = 2,
  kMbBackward = 4,
  kMbPattern = 8,
  kMbIntra = 16,
};

// Values of the escape and stuffing codes in the address increment list;
// each escape adds kMbaEscapeIncrement to the increment that follows.
constexpr int16_t kMbaEscape = 64;
constexpr int16_t kMbaStuffing = 65;
constexpr int kMbaEscapeIncrement = 33;

extern const CodeList kMacroblockAddressIncrement;
extern const CodeList kMacroblockTypeI;
extern const CodeList kMacroblockTypeP;
extern const CodeList kMacroblockTypeB;
extern const CodeList kCodedBlockPattern;
extern const CodeList kMotionCode;  // magnitude only, a sign bit follows non-zero codes
extern const CodeList kDmVector;
extern const CodeList kDcSizeLuma;
extern const CodeList kDcSizeChroma;
extern const DctCodeList kDctTableZero;  // without the first-coefficient short form
extern const DctCodeList kDctTableOne;

}  // namespace StreamDecoder
