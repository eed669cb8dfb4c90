// Lookup tables for the variable-length codes, built once from the code lists.
//
// A table is indexed by the next rootBits bits. An entry with a positive
// length is a decoded symbol; a negative length sends the lookup on to a
// sub-table of -length bits that starts at value; length 0 marks a bit
// pattern no code begins with.
#pragma once

#include <cstdint>
#include <vector>

#include "BitReader.h"
#include "VlcCodes.h"

namespace StreamDecoder {

struct VlcEntry {
  int16_t value;
  int8_t length;
};

class VlcTable {
 public:
  // False when the codes are not prefix-free or do not fit in 32 bits.
  bool Build(const CodeList& list, int rootBits);
  bool Build(const DctCodeList& list, int rootBits);
  // Coefficient codes with the sign bit that follows each run/level code
  // folded in (the value carries the signed level). firstOfNonIntra builds
  // the form for a non-intra block's first coefficient, where "1 s" is run 0,
  // level 1 and no end of block can come. nonIntraFactor stores 2 * level +
  // sign(level), the factor a non-intra coefficient is dequantised with,
  // in place of the level.
  bool BuildSigned(const DctCodeList& list, int rootBits, bool firstOfNonIntra, bool nonIntraFactor = false);

  // Decoded value, or false for an invalid bit pattern (nothing consumed).
  __attribute__((always_inline)) bool Decode(BitReader& br, int& value) const {
    VlcEntry e = mEntries[br.Peek(mRootBits)];
    if (e.length < 0) {
      uint32_t bits = br.Peek(mRootBits - e.length);
      e = mEntries[e.value + (bits & ((1u << -e.length) - 1))];
      if (e.length <= 0) return false;
      br.Skip(e.length + mRootBits);
      value = e.value;
      return true;
    }
    if (e.length == 0) return false;
    br.Skip(e.length);
    value = e.value;
    return true;
  }

  // The same on bits already in the cache: the caller has ensured at least
  // the longest code's length.
  __attribute__((always_inline)) bool DecodeCached(BitReader& br, int& value) const {
    VlcEntry e = mEntries[br.PeekCached(mRootBits)];
    if (e.length > 0) {
      br.SkipCached(e.length);
      value = e.value;
      return true;
    }
    if (e.length == 0) return false;
    const int sub = -e.length;
    e = mEntries[e.value + (br.PeekCached(mRootBits + sub) & ((1u << sub) - 1))];
    if (e.length <= 0) return false;
    br.SkipCached(e.length + mRootBits);
    value = e.value;
    return true;
  }

  // The same with the root width fixed when compiling (it must be the
  // table's): constant shifts on the hottest tables.
  template <int kRoot>
  __attribute__((always_inline)) bool DecodeCachedRoot(BitReader& br, int& value) const {
    const VlcEntry* entries = mEntries.data();
    VlcEntry e = entries[br.PeekCached(kRoot)];
    if (__builtin_expect(e.length > 0, 1)) {
      br.SkipCached(e.length);
      value = e.value;
      return true;
    }
    if (e.length == 0) return false;
    const int sub = -e.length;
    e = entries[e.value + (br.PeekCached(kRoot + sub) & ((1u << sub) - 1))];
    if (e.length <= 0) return false;
    br.SkipCached(e.length + kRoot);
    value = e.value;
    return true;
  }

  int RootBits() const { return mRootBits; }
  const std::vector<VlcEntry>& Entries() const { return mEntries; }

 private:
  struct Code {
    uint32_t bits;
    int length;
    int16_t value;
  };
  bool BuildFrom(const std::vector<Code>& codes, int rootBits);

  std::vector<VlcEntry> mEntries;
  int mRootBits = 0;
};

// Root width of the coefficient tables with the sign folded in: the common
// codes with their sign (up to 9 bits) resolve in one lookup.
constexpr int kDctSignedRootBits = 11;
// Root widths of the macroblock-level tables: each holds its longest code,
// so every code resolves in one lookup.
constexpr int kMbaRootBits = 11;
constexpr int kMbTypeRootBits = 6;  // P and B pictures
constexpr int kCbpRootBits = 9;
constexpr int kMotionRootBits = 10;
constexpr int kDcLumaRootBits = 9;
constexpr int kDcChromaRootBits = 10;

// Coefficient table values pack run and level (signed in the signed tables).
inline int DctValue(int run, int level) { return run | (level * 128); }
inline int DctRun(int value) { return value & 127; }
inline int DctLevel(int value) { return value >> 7; }

struct VlcTables {
  VlcTable mba;
  VlcTable mbTypeI;
  VlcTable mbTypeP;
  VlcTable mbTypeB;
  VlcTable cbp;
  VlcTable motion;
  VlcTable dmv;
  VlcTable dcLuma;
  VlcTable dcChroma;
  VlcTable dctZero;
  VlcTable dctOne;
  VlcTable dctZeroSigned;
  // Non-intra blocks, with the dequantiser's factor for the level: the
  // first coefficient, and the rest.
  VlcTable dctZeroFirst;
  VlcTable dctZeroNonIntra;
  VlcTable dctOneSigned;
  bool ok = false;
};

// Built on first use; thread-safe.
const VlcTables& GetVlcTables();

}  // namespace StreamDecoder
