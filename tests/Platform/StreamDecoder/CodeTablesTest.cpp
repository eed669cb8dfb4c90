// The lookup tables built from the code lists decode every code to its value
// and reject bit patterns no code starts with.
#include <gtest/gtest.h>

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
  // Twelve zero bits start no coefficient code, nor eleven zeros an address increment.
  std::vector<uint8_t> zeros(8, 0);
  for (const VlcTable* table : {&t.dctZero, &t.dctOne, &t.mba, &t.cbp, &t.motion}) {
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

}  // namespace
