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

bool VlcTable::Build(const DctCodeList& list, int rootBits) {
  std::vector<Code> codes;
  for (size_t i = 0; i < list.count; ++i) {
    Code c{};
    if (!ParseBits(list.codes[i].bits, c.bits, c.length)) return false;
    c.value = static_cast<int16_t>(DctValue(list.codes[i].run, list.codes[i].level));
    codes.push_back(c);
  }
  return BuildFrom(codes, rootBits);
}

bool VlcTable::BuildSigned(const DctCodeList& list, int rootBits, bool firstOfNonIntra, bool nonIntraFactor) {
  std::vector<Code> codes;
  for (size_t i = 0; i < list.count; ++i) {
    const DctCode& d = list.codes[i];
    Code c{};
    if (!ParseBits(d.bits, c.bits, c.length)) return false;
    if (firstOfNonIntra) {
      if (d.run == kDctEob) continue;
      // "1 s" stands in for "11 s": one bit shorter.
      if (d.run == 0 && d.level == 1) c = Code{c.bits >> 1, c.length - 1, 0};
    }
    if (d.run >= kDctEob) {
      c.value = static_cast<int16_t>(DctValue(d.run, 0));
      codes.push_back(c);
      continue;
    }
    const int level = nonIntraFactor ? 2 * d.level + 1 : d.level;
    for (int sign = 0; sign < 2; ++sign) {
      Code s{(c.bits << 1) | uint32_t(sign), c.length + 1,
             static_cast<int16_t>(DctValue(d.run, sign ? -level : level))};
      codes.push_back(s);
    }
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

const VlcTables& GetVlcTables() {
  static const VlcTables tables = [] {
    VlcTables t;
    t.ok = t.mba.Build(kMacroblockAddressIncrement, kMbaRootBits) && t.mbTypeI.Build(kMacroblockTypeI, 2) &&
           t.mbTypeP.Build(kMacroblockTypeP, kMbTypeRootBits) && t.mbTypeB.Build(kMacroblockTypeB, kMbTypeRootBits) &&
           t.cbp.Build(kCodedBlockPattern, kCbpRootBits) && t.motion.Build(kMotionCode, kMotionRootBits) &&
           t.dmv.Build(kDmVector, 2) && t.dcLuma.Build(kDcSizeLuma, kDcLumaRootBits) &&
           t.dcChroma.Build(kDcSizeChroma, kDcChromaRootBits) && t.dctZero.Build(kDctTableZero, 10) &&
           t.dctOne.Build(kDctTableOne, 10) && t.dctZeroSigned.BuildSigned(kDctTableZero, kDctSignedRootBits, false) &&
           t.dctZeroFirst.BuildSigned(kDctTableZero, kDctSignedRootBits, true, true) &&
           t.dctZeroNonIntra.BuildSigned(kDctTableZero, kDctSignedRootBits, false, true) &&
           t.dctOneSigned.BuildSigned(kDctTableOne, kDctSignedRootBits, false);
    return t;
  }();
  return tables;
}

}  // namespace StreamDecoder
