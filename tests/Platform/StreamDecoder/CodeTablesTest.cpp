// The lookup tables built from the code lists decode every code to its value
// and reject bit patterns no code starts with.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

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
      {"address increment", &t.mba, &kMacroblockAddressIncrement}, {"type I", &t.mbTypeI, &kMacroblockTypeI},
      {"type P", &t.mbTypeP, &kMacroblockTypeP},   {"type B", &t.mbTypeB, &kMacroblockTypeB},
      {"block pattern", &t.cbp, &kCodedBlockPattern}, {"motion", &t.motion, &kMotionCode},
      {"dual prime", &t.dmv, &kDmVector},           {"dc luma", &t.dcLuma, &kDcSizeLuma},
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

TEST(StreamDecoderCodeTables, CoefficientTablesDecodeRunAndLevel) {
  const VlcTables& t = GetVlcTables();
  const std::pair<const VlcTable*, const DctCodeList*> tables[] = {{&t.dctZero, &kDctTableZero},
                                                                   {&t.dctOne, &kDctTableOne}};
  for (auto [table, list] : tables) {
    for (size_t i = 0; i < list->count; ++i) {
      const DctCode& c = list->codes[i];
      for (char filler : {'0', '1'}) {
        std::vector<uint8_t> bytes = Pack(c.bits, filler);
        BitReader br(bytes.data(), bytes.size());
        int v = 0;
        ASSERT_TRUE(table->Decode(br, v)) << c.bits;
        EXPECT_EQ(DctRun(v), c.run) << c.bits;
        EXPECT_EQ(DctLevel(v), c.level) << c.bits;
        EXPECT_EQ(br.Position(), CodeLength(c.bits)) << c.bits;
      }
    }
    // Every run/level pair of the escape-free range appears at most once.
    std::set<int> pairs;
    for (size_t i = 0; i < list->count; ++i) EXPECT_TRUE(pairs.insert(DctValue(list->codes[i].run, list->codes[i].level)).second);
  }
  // The signed forms: each run/level code followed by either sign bit, the
  // two special codes alone, and the short first coefficient of a non-intra
  // block; the non-intra forms give 2 * level + sign(level).
  struct Signed {
    const VlcTable* table;
    const DctCodeList* list;
    bool first;
    bool factor;
  };
  for (const Signed& sg :
       {Signed{&t.dctZeroSigned, &kDctTableZero, false, false}, Signed{&t.dctOneSigned, &kDctTableOne, false, false},
        Signed{&t.dctZeroFirst, &kDctTableZero, true, true}, Signed{&t.dctZeroNonIntra, &kDctTableZero, false, true}}) {
    for (size_t i = 0; i < sg.list->count; ++i) {
      const DctCode& c = sg.list->codes[i];
      if (sg.first && c.run == kDctEob) continue;
      const char* code = sg.first && c.run == 0 && c.level == 1 ? "1" : c.bits;
      const bool special = c.run >= kDctEob;
      for (int sign = 0; sign < (special ? 1 : 2); ++sign) {
        for (char filler : {'0', '1'}) {
          std::string bits = code;
          if (!special) bits.push_back(sign ? '1' : '0');
          std::vector<uint8_t> bytes = Pack(bits, filler);
          BitReader br(bytes.data(), bytes.size());
          int v = 0;
          ASSERT_TRUE(sg.table->Decode(br, v)) << bits;
          EXPECT_EQ(DctRun(v), c.run) << bits;
          const int level = sg.factor ? 2 * c.level + 1 : c.level;
          EXPECT_EQ(DctLevel(v), special ? 0 : (sign ? -level : level)) << bits;
          EXPECT_EQ(br.Position(), CodeLength(bits.c_str())) << bits;
        }
      }
    }
  }
  {
    // "10" opens no first coefficient: it is "1" with a positive sign.
    std::vector<uint8_t> bytes = Pack("10", '0');
    BitReader br(bytes.data(), bytes.size());
    int v = 0;
    ASSERT_TRUE(t.dctZeroFirst.Decode(br, v));
    EXPECT_EQ(DctRun(v), 0);
    EXPECT_EQ(DctLevel(v), 3);  // 2 * 1 + 1
  }
  // Twelve zero bits start no coefficient code, nor eleven zeros an address increment.
  std::vector<uint8_t> zeros(8, 0);
  for (const VlcTable* table : {&t.dctZero, &t.dctOne, &t.dctZeroSigned, &t.dctZeroFirst, &t.dctZeroNonIntra,
                                &t.dctOneSigned, &t.mba, &t.cbp, &t.motion}) {
    BitReader br(zeros.data(), zeros.size());
    int v;
    EXPECT_FALSE(table->Decode(br, v));
    EXPECT_EQ(br.Position(), 0u);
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

// Any mix of reads, on ranges of every length around the refill sizes,
// against a reader that takes one bit at a time.
TEST(StreamDecoderBitReader, MatchesABitAtATimeReaderOnRandomReads) {
  std::mt19937 rng(5);
  for (int iter = 0; iter < 3000; ++iter) {
    const size_t size = rng() % 40;
    // The range sits inside a larger buffer whose bytes past it must never show.
    std::vector<uint8_t> buffer(size + 16);
    for (auto& b : buffer) b = uint8_t(rng());
    auto bitAt = [&](size_t pos) -> uint32_t { return pos < size * 8 ? (buffer[pos / 8] >> (7 - pos % 8)) & 1 : 0; };
    BitReader br(buffer.data(), size);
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
        case 1:
          ASSERT_EQ(br.Get(n), want) << "size " << size << " at " << pos;
          break;
        default:
          ASSERT_EQ(br.Peek(n), want) << "size " << size << " at " << pos;
          continue;  // nothing consumed
      }
      pos += size_t(n);
      ASSERT_EQ(br.Position(), pos);
      ASSERT_EQ(br.Overrun(), pos > size * 8);
    }
  }
}

}  // namespace
