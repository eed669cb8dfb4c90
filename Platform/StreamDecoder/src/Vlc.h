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

// Root widths of the macroblock-level tables: each holds its longest code,
// so every code resolves in one lookup.
constexpr int kMbaRootBits = 11;
constexpr int kMbTypeRootBits = 6;  // P and B pictures
constexpr int kCbpRootBits = 9;
constexpr int kMotionRootBits = 10;
constexpr int kDcLumaRootBits = 9;
constexpr int kDcChromaRootBits = 10;

// Coefficient lookups for the block loops, with the sign bit that follows
// each run/level code folded in. An entry gives the bits to consume, the
// step to the next scan position (run + 1) and the dequantiser's signed
// factor: 2 * level for intra blocks, 2 * level + sign(level) for
// non-intra ones. Steps from kDctStepEob up are not coefficients, so
// the loop's test of the scan position against 63 also catches them; a
// sub-table step says how many more bits index the sub-table at `level`,
// after the root's kDctRootBits are consumed. Sub-table positions count
// from the start of the whole table.
//
// The block loops read through roots of their own, where a coefficient
// whose code, sign and the end of block after it all lie in the root's bits
// is one entry: step kDctStepLast plus the coefficient's step, the length
// of both codes. Those steps fail the position test too, so the block's
// last coefficient and its end cost one lookup instead of two. The end of
// block alone is level 0 at step kDctStepLast + 64, so that the loops end
// a block either way on one path.
struct DctEntry {
  int16_t level;
  uint8_t step;
  uint8_t length;
};

constexpr int kDctRootBits = 11;
constexpr uint8_t kDctStepLast = 0x40;  // plus the coefficient's step
constexpr uint8_t kDctStepEob = 0x80;
static_assert(kDctStepEob == kDctStepLast + 64, "the end of block as a joined entry 64 positions on");
constexpr uint8_t kDctStepEscape = 0x81;
constexpr uint8_t kDctStepInvalid = 0x82;
constexpr uint8_t kDctStepSub = 0xC0;  // plus the sub-table's width

enum class DctLevels {
  kIntraFactor,
  kNonIntraFactor
};

class DctTable {
 public:
  // One root for the code list; with a second root (the form for a
  // non-intra block's first coefficient, where "1 s" is run 0, level 1 and
  // no end of block can come) after it, sharing the sub-tables.
  bool Build(const DctCodeList& list, DctLevels levels, bool withFirstRoot);

  const DctEntry* Root() const { return mEntries.data() + mRoots; }
  const DctEntry* FirstRoot() const { return Root() + (size_t(1) << kDctRootBits); }
  const DctEntry* Entries() const { return mEntries.data(); }
  // The same roots with the last coefficient and the end of block joined
  // where both fit (for the first root, the end of block as Root() reads
  // it), sharing the sub-tables. They start the table, so that the loops
  // reach the root and the sub-tables from one base.
  const DctEntry* LoopRoot() const { return mEntries.data(); }
  const DctEntry* LoopFirstRoot() const { return LoopRoot() + (size_t(1) << kDctRootBits); }

  // One symbol through the given root, sub-table included: the entry
  // whose length was consumed (an invalid pattern consumes nothing). For
  // the tests and cold paths; the block loops do the same inline.
  DctEntry Decode(BitReader& br, const DctEntry* root) const {
    br.Ensure(32);
    DctEntry e = root[br.PeekCached(kDctRootBits)];
    if (e.step >= kDctStepSub) {
      const int sub = e.step - kDctStepSub;
      e = mEntries[size_t(e.level) + (br.PeekCached(kDctRootBits + sub) & ((1u << sub) - 1))];
      if (e.step != kDctStepInvalid) br.SkipCached(kDctRootBits);
    }
    br.SkipCached(e.length);
    return e;
  }

 private:
  std::vector<DctEntry> mEntries;
  size_t mRoots = 0;  // where Root() starts, after the sub-tables
};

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
  // Intra blocks (table zero or one), and non-intra blocks with the root
  // for the first coefficient.
  DctTable intraZero;
  DctTable intraOne;
  DctTable nonIntra;
  bool ok = false;
};

// Built on first use; thread-safe.
const VlcTables& GetVlcTables();

}  // namespace StreamDecoder
