// The lookup tables built from the code lists decode every code to its value
// and reject bit patterns no code starts with.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "BitReader.h"
#include "Vlc.h"
#include "VlcCodes.h"

namespace {

using namespace StreamDecoder;

// Packs a code (blanks ignored) followed by filler bits into bytes.
std::vector<uint8_t> Pack(const std::string& code, char filler) {
  std::string bits;
  for (char c : code)
    if (c != ' ') bits += c;
  bits += std::string(40, filler);
  std::vector<uint8_t> out((bits.size() + 7) / 8, 0);
  for (size_t i = 0; i < bits.size(); ++i)
    if (bits[i] == '1') out[i / 8] |= uint8_t(0x80 >> (i % 8));
  return out;
}

size_t CodeLength(const char* s) {
  size_t n = 0;
  for (; *s; ++s) n += *s != ' ';
  return n;
}

struct Named {
  const char* name;
  const VlcTable* table;
  const CodeList* list;
};

TEST(StreamDecoderCodeTables, EveryCodeDecodesToItsValue) {
  const VlcTables& t = GetVlcTables();
  ASSERT_TRUE(t.ok);
  const Named lists[] = {
      {"address increment", &t.mba, &kMacroblockAddressIncrement},
      {"type I", &t.mbTypeI, &kMacroblockTypeI},
      {"type P", &t.mbTypeP, &kMacroblockTypeP},
      {"type B", &t.mbTypeB, &kMacroblockTypeB},
      {"block pattern", &t.cbp, &kCodedBlockPattern},
      {"motion", &t.motion, &kMotionCode},
      {"dual prime", &t.dmv, &kDmVector},
      {"dc luma", &t.dcLuma, &kDcSizeLuma},
      {"dc chroma", &t.dcChroma, &kDcSizeChroma},
  };
  for (const Named& n : lists) {
    for (size_t i = 0; i < n.list->count; ++i) {
      for (char filler : {'0', '1'}) {
        std::vector<uint8_t> bytes = Pack(n.list->codes[i].bits, filler);
        BitReader br(bytes.data(), bytes.size());
        int v = -999;
        ASSERT_TRUE(n.table->Decode(br, v)) << n.name << " code " << n.list->codes[i].bits;
        EXPECT_EQ(v, n.list->codes[i].value) << n.name << " code " << n.list->codes[i].bits;
        EXPECT_EQ(br.Position(), CodeLength(n.list->codes[i].bits)) << n.name << " code " << n.list->codes[i].bits;
      }
    }
  }
  // The block pattern list covers all 64 patterns once.
  std::vector<int> seen(64, 0);
  for (size_t i = 0; i < kCodedBlockPattern.count; ++i) ++seen[size_t(kCodedBlockPattern.codes[i].value)];
  for (int k = 0; k < 64; ++k) EXPECT_EQ(seen[size_t(k)], 1) << "pattern " << k;
}

TEST(StreamDecoderCodeTables, CoefficientCodeListsAndZeroBits) {
  const VlcTables& t = GetVlcTables();
  ASSERT_TRUE(t.ok);
  // Every run/level pair of the escape-free range appears at most once.
  for (const DctCodeList* list : {&kDctTableZero, &kDctTableOne}) {
    std::set<std::pair<int, int>> pairs;
    for (size_t i = 0; i < list->count; ++i)
      EXPECT_TRUE(pairs.insert({list->codes[i].run, list->codes[i].level}).second) << list->codes[i].bits;
  }
  // Twelve zero bits start no coefficient code, nor eleven zeros an address increment.
  std::vector<uint8_t> zeros(8, 0);
  for (const VlcTable* table : {&t.mba, &t.cbp, &t.motion}) {
    BitReader br(zeros.data(), zeros.size());
    int v;
    EXPECT_FALSE(table->Decode(br, v));
    EXPECT_EQ(br.Position(), 0u);
  }
  const std::pair<const DctTable*, const DctEntry*> roots[] = {{&t.intraZero, t.intraZero.Root()},
                                                               {&t.intraOne, t.intraOne.Root()},
                                                               {&t.nonIntra, t.nonIntra.Root()},
                                                               {&t.nonIntra, t.nonIntra.FirstRoot()}};
  for (auto [table, root] : roots) {
    BitReader br(zeros.data(), zeros.size());
    EXPECT_EQ(table->Decode(br, root).step, kDctStepInvalid);
    EXPECT_EQ(br.Position(), 0u);
  }
}

// The block loops' tables against the code lists, on every 17-bit pattern
// (the longest code with its sign): the one code the pattern starts with,
// its sign bit and the entry it must give, or no code at all.
TEST(StreamDecoderCodeTables, BlockTablesMatchTheCodeListsOnEveryPattern) {
  const VlcTables& t = GetVlcTables();
  ASSERT_TRUE(t.ok);
  struct Case {
    const char* name;
    const DctTable* table;
    bool firstRoot;
    const DctCodeList* list;
    int (*factor)(int level);
  };
  const Case cases[] = {
      {"intra, table zero", &t.intraZero, false, &kDctTableZero, [](int l) { return 2 * l; }},
      {"intra, table one", &t.intraOne, false, &kDctTableOne, [](int l) { return 2 * l; }},
      {"non-intra", &t.nonIntra, false, &kDctTableZero, [](int l) { return 2 * l + 1; }},
      {"non-intra, first", &t.nonIntra, true, &kDctTableZero, [](int l) { return 2 * l + 1; }},
  };
  constexpr int kBits = 17;
  for (const Case& c : cases) {
    // The codes as this root reads them.
    struct Code {
      std::string bits;
      const DctCode* code;
    };
    std::vector<Code> codes;
    for (size_t k = 0; k < c.list->count; ++k) {
      const DctCode& d = c.list->codes[k];
      std::string bits;
      for (const char* p = d.bits; *p; ++p)
        if (*p != ' ') bits += *p;
      if (c.firstRoot && d.run == kDctEob) continue;
      if (c.firstRoot && d.run == 0 && d.level == 1) bits.resize(1);  // "11" read as "1"
      codes.push_back({bits, &d});
    }
    const DctEntry* root = c.firstRoot ? c.table->FirstRoot() : c.table->Root();
    int mismatches = 0;
    for (uint32_t pattern = 0; pattern < (1u << kBits) && mismatches < 5; ++pattern) {
      std::string bits;
      for (int k = kBits - 1; k >= 0; --k) bits += (pattern >> k) & 1 ? '1' : '0';
      const Code* match = nullptr;
      for (const Code& code : codes)
        if (bits.compare(0, code.bits.size(), code.bits) == 0) {
          ASSERT_EQ(match, nullptr) << c.name << ": two codes start " << bits;
          match = &code;
        }
      std::vector<uint8_t> bytes = Pack(bits, '0');
      BitReader br(bytes.data(), bytes.size());
      const DctEntry e = c.table->Decode(br, root);
      int wantStep = kDctStepInvalid, wantLevel = 0;
      size_t wantLength = 0;
      if (match) {
        const DctCode& d = *match->code;
        wantLength = match->bits.size();
        if (d.run == kDctEob) {
          wantStep = kDctStepEob;
        } else if (d.run == kDctEscape) {
          wantStep = kDctStepEscape;
        } else {
          const bool negative = bits[match->bits.size()] == '1';
          wantStep = d.run + 1;
          wantLevel = negative ? -c.factor(d.level) : c.factor(d.level);
          ++wantLength;  // the sign
        }
      }
      const bool ok = e.step == wantStep && e.level == wantLevel && br.Position() == wantLength;
      if (!ok) ++mismatches;
      EXPECT_TRUE(ok) << c.name << " " << bits << ": step " << int(e.step) << " level " << e.level << " after "
                      << br.Position() << " bits; want step " << wantStep << " level " << wantLevel << " after "
                      << wantLength;
    }
  }
}

// The block loops' roots against the plain ones on every root pattern: the
// same entry, or where the plain root's coefficient is followed by an end
// of block within the root's bits, one entry for both: the coefficient's
// level, its step plus kDctStepLast, and both codes' length.
TEST(StreamDecoderCodeTables, LoopRootsJoinEachShortLastCoefficientToTheEndOfBlock) {
  const VlcTables& t = GetVlcTables();
  ASSERT_TRUE(t.ok);
  struct Case {
    const char* name;
    const DctTable* table;
    bool firstRoot;
  };
  const Case cases[] = {{"intra, table zero", &t.intraZero, false},
                        {"intra, table one", &t.intraOne, false},
                        {"non-intra", &t.nonIntra, false},
                        {"non-intra, first", &t.nonIntra, true}};
  for (const Case& c : cases) {
    const DctEntry* plain = c.firstRoot ? c.table->FirstRoot() : c.table->Root();
    const DctEntry* loop = c.firstRoot ? c.table->LoopFirstRoot() : c.table->LoopRoot();
    int joined = 0;
    for (uint32_t p = 0; p < (1u << kDctRootBits); ++p) {
      std::string bits;
      for (int k = kDctRootBits - 1; k >= 0; --k) bits += (p >> k) & 1 ? '1' : '0';
      // The pattern's codes through the plain roots, the end of block
      // through the table's own root whichever root began.
      std::vector<uint8_t> bytes = Pack(bits, '1');
      BitReader br(bytes.data(), bytes.size());
      const DctEntry first = c.table->Decode(br, plain);
      const DctEntry next = c.table->Decode(br, c.table->Root());
      const bool pair = first.step >= 1 && first.step < kDctStepLast && next.step == kDctStepEob &&
                        br.Position() <= size_t(kDctRootBits);
      const DctEntry e = loop[p];
      if (pair) {
        ++joined;
        EXPECT_TRUE(e.step == kDctStepLast + first.step && e.level == first.level && e.length == br.Position())
            << c.name << " " << bits;
      } else {
        EXPECT_TRUE(e.step == plain[p].step && e.level == plain[p].level && e.length == plain[p].length)
            << c.name << " " << bits;
      }
    }
    EXPECT_GT(joined, 0) << c.name;
  }
}

TEST(StreamDecoderBitReader, ReadsAcrossRefillsAndStopsAtTheEnd) {
  std::vector<uint8_t> bytes = {0xDE, 0xAD, 0xBE, 0xEF, 0x12, 0x34, 0x56};
  BitReader br(bytes.data(), bytes.size());
  EXPECT_EQ(br.Get(4), 0xDu);
  EXPECT_EQ(br.Get(12), 0xEADu);
  EXPECT_EQ(br.Get(24), 0xBEEF12u);
  EXPECT_EQ(br.GetSigned(8), 0x34);
  EXPECT_EQ(br.GetSigned(4), 5);
  EXPECT_EQ(br.GetSigned(4), 6);
  EXPECT_FALSE(br.Overrun());
  EXPECT_EQ(br.BitsLeft(), 0u);
  EXPECT_EQ(br.Get(16), 0u);  // zeros past the end
  EXPECT_TRUE(br.Overrun());
  BitReader neg(bytes.data(), 1);
  EXPECT_EQ(neg.GetSigned(4), -3);  // 0xD
}

// size random bytes for a reader, inside a larger buffer whose bytes past
// them must never show, and the bit a reader taking one bit at a time
// gives at each position (zero past the end).
struct RandomRange {
  size_t size;
  std::vector<uint8_t> buffer;
  RandomRange(std::mt19937& rng, size_t n) : size(n), buffer(n + 16) {
    for (auto& b : buffer) b = uint8_t(rng());
  }
  uint32_t BitAt(size_t pos) const { return pos < size * 8 ? (buffer[pos / 8] >> (7 - pos % 8)) & 1 : 0; }
};

// Any mix of reads, on ranges of every length around the refill sizes,
// against a reader that takes one bit at a time.
TEST(StreamDecoderBitReader, MatchesABitAtATimeReaderOnRandomReads) {
  std::mt19937 rng(5);
  for (int iter = 0; iter < 3000; ++iter) {
    const RandomRange range(rng, rng() % 40);
    const size_t size = range.size;
    auto bitAt = [&](size_t pos) { return range.BitAt(pos); };
    BitReader br(range.buffer.data(), size);
    size_t pos = 0;
    while (pos < size * 8 + 40) {
      const int n = 1 + int(rng() % 32);
      uint32_t want = 0;
      for (int k = 0; k < n; ++k) want = (want << 1) | bitAt(pos + size_t(k));
      switch (rng() % 3) {
        case 0:
          ASSERT_EQ(br.Peek(n), want) << "size " << size << " at " << pos;
          br.Skip(n);
          break;
        case 1: ASSERT_EQ(br.Get(n), want) << "size " << size << " at " << pos; break;
        default: ASSERT_EQ(br.Peek(n), want) << "size " << size << " at " << pos; continue;  // nothing consumed
      }
      pos += size_t(n);
      ASSERT_EQ(br.Position(), pos);
      ASSERT_EQ(br.Overrun(), pos > size * 8);
    }
  }
}

// A loop's window on the reader, topped up on every read or only when
// short, against a reader that takes one bit at a time, across the whole
// range and the zero bits past it; the reader takes the window's place back.
TEST(StreamDecoderBitReader, WindowTopUpsMatchABitAtATimeReader) {
  std::mt19937 rng(9);
  for (int iter = 0; iter < 3000; ++iter) {
    const RandomRange range(rng, rng() % 48);
    const size_t size = range.size;
    auto bitAt = [&](size_t pos) { return range.BitAt(pos); };
    BitReader br(range.buffer.data(), size);
    br.Skip(int(rng() % 8));
    size_t pos = br.Position();
    BitWindow w(br);
    while (pos < size * 8 + 40) {
      const int n = 1 + int(rng() % 24);
      if (rng() % 2)
        w.TopUp(24);
      else
        w.Ensure(24);
      uint32_t want = 0;
      for (int k = 0; k < n; ++k) want = (want << 1) | bitAt(pos + size_t(k));
      ASSERT_EQ(w.Peek(n), want) << "size " << size << " at " << pos;
      w.Skip(n);
      pos += size_t(n);
    }
    w.Commit();
    EXPECT_EQ(br.Position(), pos);
    EXPECT_TRUE(br.Overrun());
  }
}

}  // namespace
