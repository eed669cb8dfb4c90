#include "Vlc.h"

#include <algorithm>
#include <map>

namespace StreamDecoder {

namespace {

bool ParseBits(const char* s, uint32_t& bits, int& length) {
  bits = 0;
  length = 0;
  for (; *s; ++s) {
    if (*s == ' ') continue;
    if (*s != '0' && *s != '1') return false;
    if (length == 32) return false;
    bits = (bits << 1) | uint32_t(*s - '0');
    ++length;
  }
  return length > 0;
}

}  // namespace

bool VlcTable::Build(const CodeList& list, int rootBits) {
  std::vector<Code> codes;
  for (size_t i = 0; i < list.count; ++i) {
    Code c{};
    if (!ParseBits(list.codes[i].bits, c.bits, c.length)) return false;
    c.value = list.codes[i].value;
    codes.push_back(c);
  }
  return BuildFrom(codes, rootBits);
}

bool VlcTable::BuildFrom(const std::vector<Code>& codes, int rootBits) {
  mRootBits = rootBits;
  mEntries.assign(size_t(1) << rootBits, VlcEntry{0, 0});
  // Longest extension needed below each root prefix.
  std::map<uint32_t, int> subBits;
  for (const Code& c : codes) {
    if (c.length > rootBits) {
      if (c.length - rootBits > 16) return false;
      uint32_t prefix = c.bits >> (c.length - rootBits);
      subBits[prefix] = std::max(subBits[prefix], c.length - rootBits);
    }
  }
  for (auto& [prefix, bits] : subBits) {
    if (mEntries[prefix].length != 0) return false;
    size_t offset = mEntries.size();
    if (offset > 32767) return false;
    mEntries[prefix] = VlcEntry{static_cast<int16_t>(offset), static_cast<int8_t>(-bits)};
    mEntries.resize(offset + (size_t(1) << bits), VlcEntry{0, 0});
  }
  for (const Code& c : codes) {
    if (c.length <= rootBits) {
      uint32_t first = c.bits << (rootBits - c.length);
      uint32_t n = 1u << (rootBits - c.length);
      for (uint32_t i = 0; i < n; ++i) {
        VlcEntry& e = mEntries[first + i];
        if (e.length != 0) return false;
        e = VlcEntry{c.value, static_cast<int8_t>(c.length)};
      }
    } else {
      uint32_t prefix = c.bits >> (c.length - rootBits);
      const VlcEntry root = mEntries[prefix];
      int bits = -root.length;
      int rest = c.length - rootBits;
      uint32_t low = c.bits & ((1u << rest) - 1);
      uint32_t first = low << (bits - rest);
      uint32_t n = 1u << (bits - rest);
      for (uint32_t i = 0; i < n; ++i) {
        VlcEntry& e = mEntries[size_t(root.value) + first + i];
        if (e.length != 0) return false;
        e = VlcEntry{c.value, static_cast<int8_t>(rest)};
      }
    }
  }
  return true;
}

namespace {

struct DctSymbol {
  uint32_t bits;
  int length;
  DctEntry entry;
};

// The codes of one root with their sign bits and entries.
bool DctSymbols(const DctCodeList& list, DctLevels levels, bool firstOfNonIntra, std::vector<DctSymbol>& out) {
  for (size_t i = 0; i < list.count; ++i) {
    const DctCode& d = list.codes[i];
    uint32_t bits;
    int length;
    if (!ParseBits(d.bits, bits, length)) return false;
    if (firstOfNonIntra) {
      if (d.run == kDctEob) continue;
      // "1 s" stands in for "11 s": one bit shorter.
      if (d.run == 0 && d.level == 1) {
        bits >>= 1;
        --length;
      }
    }
    if (d.run >= kDctEob) {
      const uint8_t step = d.run == kDctEob ? kDctStepEob : kDctStepEscape;
      out.push_back(DctSymbol{bits, length, DctEntry{0, step, static_cast<uint8_t>(length)}});
      continue;
    }
    if (d.run > 62 || length + 1 > 32) return false;
    const int level = levels == DctLevels::kIntraFactor ? 2 * d.level : 2 * d.level + 1;
    for (int sign = 0; sign < 2; ++sign)
      out.push_back(DctSymbol{(bits << 1) | uint32_t(sign), length + 1,
                              DctEntry{static_cast<int16_t>(sign ? -level : level), static_cast<uint8_t>(d.run + 1),
                                       static_cast<uint8_t>(length + 1)}});
  }
  return true;
}

bool Unfilled(const DctEntry& e) { return e.step == kDctStepInvalid && e.length == 0; }
bool Same(const DctEntry& a, const DctEntry& b) {
  return a.level == b.level && a.step == b.step && a.length == b.length;
}

}  // namespace

bool DctTable::Build(const DctCodeList& list, DctLevels levels, bool withFirstRoot) {
  const int roots = withFirstRoot ? 2 : 1;
  std::vector<std::vector<DctSymbol>> symbols(static_cast<size_t>(roots));
  for (int r = 0; r < roots; ++r)
    if (!DctSymbols(list, levels, r == 1, symbols[size_t(r)])) return false;
  const size_t rootSize = size_t(1) << kDctRootBits;
  const DctEntry invalid{0, kDctStepInvalid, 0};
  mEntries.assign(rootSize * size_t(roots), invalid);
  // One sub-table per long prefix, wide enough for every root's codes.
  std::map<uint32_t, int> subBits;
  for (const auto& root : symbols)
    for (const DctSymbol& c : root)
      if (c.length > kDctRootBits) {
        if (c.length - kDctRootBits > 16) return false;
        int& bits = subBits[c.bits >> (c.length - kDctRootBits)];
        bits = std::max(bits, c.length - kDctRootBits);
      }
  std::map<uint32_t, size_t> subAt;
  for (auto& [prefix, bits] : subBits) {
    subAt[prefix] = mEntries.size();
    if (mEntries.size() > 32767) return false;
    mEntries.resize(mEntries.size() + (size_t(1) << bits), invalid);
  }
  // A sub-table entry belongs to the root that filled it; another root may
  // only agree with it.
  std::vector<int> owner(mEntries.size(), -1);
  for (int r = 0; r < roots; ++r) {
    DctEntry* root = mEntries.data() + rootSize * size_t(r);
    for (const DctSymbol& c : symbols[size_t(r)]) {
      if (c.length <= kDctRootBits) {
        const uint32_t first = c.bits << (kDctRootBits - c.length);
        for (uint32_t k = 0; k < (1u << (kDctRootBits - c.length)); ++k) {
          if (!Unfilled(root[first + k])) return false;
          root[first + k] = c.entry;
        }
        continue;
      }
      const uint32_t prefix = c.bits >> (c.length - kDctRootBits);
      const int bits = subBits[prefix];
      const size_t at = subAt[prefix];
      const DctEntry pointer{static_cast<int16_t>(at), static_cast<uint8_t>(kDctStepSub + bits),
                             static_cast<uint8_t>(kDctRootBits)};
      if (!Unfilled(root[prefix]) && !Same(root[prefix], pointer)) return false;
      root[prefix] = pointer;
      const int rest = c.length - kDctRootBits;
      const uint32_t first = (c.bits & ((1u << rest) - 1)) << (bits - rest);
      DctEntry e = c.entry;
      e.length = static_cast<uint8_t>(rest);
      for (uint32_t k = 0; k < (1u << (bits - rest)); ++k) {
        const size_t n = at + first + k;
        if (owner[n] == r || (owner[n] >= 0 && !Same(mEntries[n], e))) return false;
        owner[n] = r;
        mEntries[n] = e;
      }
    }
  }
  // The roots as they are move behind the sub-tables; in their place go
  // the loop roots, where each short coefficient that an end of block
  // follows within the root's bits is joined to it.
  const std::vector<DctEntry> plain(mEntries.begin(), mEntries.begin() + static_cast<ptrdiff_t>(rootSize) * roots);
  mRoots = mEntries.size();
  mEntries.insert(mEntries.end(), plain.begin(), plain.end());
  for (size_t n = 0; n < plain.size(); ++n) {
    DctEntry e = plain[n];
    if (e.step >= 1 && e.step < kDctStepLast) {
      const DctEntry& next = plain[(n << e.length) & (rootSize - 1)];
      if (next.step == kDctStepEob && e.length + next.length <= kDctRootBits) {
        e.step = static_cast<uint8_t>(kDctStepLast + e.step);
        e.length = static_cast<uint8_t>(e.length + next.length);
      }
    }
    mEntries[n] = e;
  }
  return true;
}

const VlcTables& GetVlcTables() {
  static const VlcTables tables = [] {
    VlcTables t;
    t.ok = t.mba.Build(kMacroblockAddressIncrement, kMbaRootBits) && t.mbTypeI.Build(kMacroblockTypeI, 2) &&
           t.mbTypeP.Build(kMacroblockTypeP, kMbTypeRootBits) && t.mbTypeB.Build(kMacroblockTypeB, kMbTypeRootBits) &&
           t.cbp.Build(kCodedBlockPattern, kCbpRootBits) && t.motion.Build(kMotionCode, kMotionRootBits) &&
           t.dmv.Build(kDmVector, 2) && t.dcLuma.Build(kDcSizeLuma, kDcLumaRootBits) &&
           t.dcChroma.Build(kDcSizeChroma, kDcChromaRootBits) &&
           t.intraZero.Build(kDctTableZero, DctLevels::kIntraFactor, false) &&
           t.intraOne.Build(kDctTableOne, DctLevels::kIntraFactor, false) &&
           t.nonIntra.Build(kDctTableZero, DctLevels::kNonIntraFactor, true);
    return t;
  }();
  return tables;
}

}  // namespace StreamDecoder
