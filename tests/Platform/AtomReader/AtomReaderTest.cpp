#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "AtomReader/AtomReader.h"
#include "BoxBuilder.h"

namespace {

using namespace boxtest;
using AR::MakeFourCC;

const std::string kXml = "<NonRealTimeMeta>\n<LtcChangeTable tcFps=\"25\" halfStep=\"true\">\n</NonRealTimeMeta>";

Bytes Ftyp() { return Box("ftyp", Cat({Text("mp42"), Bytes(4, 0), Text("mp42")})); }
Bytes Mdat(size_t n) { return Box("mdat", Bytes(n, 0xAB)); }
Bytes Mvhd() { return FullBox("mvhd", 0, Bytes(96, 0)); }

// Reads the movie metadata of `file`; the contents, or the negative result
// as text.
struct MetaResult {
  int32_t result;
  Bytes contents;
};

MetaResult MovieMeta(const Bytes& file) {
  auto parser = AR::MakeParser();
  EXPECT_EQ(parser->OpenMemory(file.data(), file.size()), AR::kOK);
  std::shared_ptr<AR::IAtom> meta;
  MetaResult out{parser->GetMovieMetadata(meta), {}};
  if (out.result == AR::kOK) {
    EXPECT_NE(meta, nullptr);
    if (meta) out.contents.assign(meta->GetData(), meta->GetData() + meta->GetSize());
  }
  return out;
}

TEST(AtomReader, FindsMovieMetadataWhereverCamerasPutIt) {
  const Bytes payload = NrtMetaPayload(kXml);
  const Bytes other = NrtMetaPayload("<x/>", "Other Handler");
  struct Case {
    const char* name;
    Bytes file;
  } cases[] = {
      {"moov/meta, handler first", Cat({Ftyp(), Box("moov", Cat({Mvhd(), Box("meta", payload)})), Mdat(64)})},
      {"moov/meta, full box", Cat({Ftyp(), Box("moov", Cat({Mvhd(), FullBox("meta", 0, payload)})), Mdat(64)})},
      {"moov/udta/meta",
       Cat({Ftyp(), Mdat(64), Box("moov", Cat({Mvhd(), Box("udta", FullBox("meta", 0, payload))}))})},
      {"top level meta", Cat({Ftyp(), Box("meta", payload), Box("moov", Mvhd()), Mdat(8)})},
      {"moov/meta wins over udta", Cat({Box("moov", Cat({Box("udta", Box("meta", other)), Box("meta", payload)}))})},
      {"64-bit sizes",
       Cat({Ftyp(), Box64("moov", Cat({Mvhd(), Box64("meta", payload)})), Box64("mdat", Bytes(40, 1))})},
      {"last box runs to the end", Cat({Ftyp(), Mdat(16), BoxToEnd("moov", Cat({Mvhd(), Box("meta", payload)}))})},
      {"uuid box skipped", Cat({Box("uuid", Bytes(20, 7)), Box("moov", Box("meta", payload))})},
      {"zero padding after the last child", Cat({Box("moov", Cat({Box("meta", payload), Bytes(4, 0)}))})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MetaResult r = MovieMeta(c.file);
    ASSERT_EQ(r.result, AR::kOK);
    EXPECT_EQ(r.contents, payload);
    ASSERT_GE(r.contents.size(), 66u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r.contents[32])), "NRT Metadata Handler");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r.contents[65])), kXml);
  }
}

TEST(AtomReader, MalformedOrMissingMetadataAnswersNegative) {
  const Bytes payload = NrtMetaPayload(kXml);
  const Bytes good = Cat({Ftyp(), Box("moov", Cat({Mvhd(), Box("meta", payload)})), Mdat(32)});
  auto withSize = [](Bytes b, size_t at, uint32_t size) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(size >> (24 - 8 * i));
    return b;
  };
  const size_t moovAt = Ftyp().size();
  struct Case {
    const char* name;
    Bytes file;
    int32_t result;
  } cases[] = {
      {"no meta", Cat({Ftyp(), Box("moov", Mvhd()), Mdat(8)}), AR::kErrNotFound},
      {"no moov", Cat({Ftyp(), Mdat(8)}), AR::kErrNotFound},
      {"empty input", Bytes{}, AR::kErrNotFound},
      {"meta only in a track", Cat({Box("moov", Box("trak", Box("meta", payload)))}), AR::kErrNotFound},
      {"moov bigger than the file", withSize(good, moovAt, uint32_t(good.size())), AR::kErrMalformed},
      {"moov size below its header", withSize(good, moovAt, 7), AR::kErrMalformed},
      {"64-bit size below its header", Cat({Box64("moov", {})}) /* fixed below */, AR::kErrMalformed},
      {"meta bigger than moov", withSize(good, moovAt + 8 + Mvhd().size(), uint32_t(payload.size() + 9)),
       AR::kErrMalformed},
      {"header cut by the end of the file", Cat({Ftyp(), Bytes{0, 0, 0, 9, 'm', 'o'}}), AR::kErrMalformed},
      {"garbage after the last box", Cat({Box("moov", Mvhd()), Bytes{1, 2, 3}}), AR::kErrMalformed},
  };
  // A 64-bit size of 15 is shorter than the 16-byte header it sits in.
  cases[6].file[15] = 15;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MovieMeta(c.file).result, c.result);
  }
}

// Cutting a file anywhere never makes the reader look past the end: the
// metadata comes back whole or the answer is negative.
TEST(AtomReader, EveryTruncationIsSafe) {
  const Bytes payload = NrtMetaPayload(kXml);
  for (const Bytes& file :
       {Cat({Ftyp(), Box("moov", Cat({Mvhd(), Box("udta", FullBox("meta", 0, payload))})), Mdat(16)}),
        Cat({Ftyp(), Mdat(16), Box64("moov", Cat({Mvhd(), Box("meta", payload)}))})}) {
    for (size_t n = 0; n < file.size(); ++n) {
      SCOPED_TRACE(n);
      // An exact-sized copy so that the sanitizers see any overread.
      Bytes cut(file.begin(), file.begin() + n);
      auto parser = AR::MakeParser();
      ASSERT_EQ(parser->OpenMemory(cut.data(), cut.size()), AR::kOK);
      std::shared_ptr<AR::IAtom> meta;
      int32_t r = parser->GetMovieMetadata(meta);
      if (r == AR::kOK)
        EXPECT_EQ(Bytes(meta->GetData(), meta->GetData() + meta->GetSize()), payload);
      else
        EXPECT_LT(r, 0);
    }
  }
}

TEST(AtomReader, BoxWalkReportsPositionsAndSizes) {
  const Bytes mdat = Mdat(10);
  const Bytes moov = Box64("moov", Cat({Mvhd(), FullBox("meta", 0, NrtMetaPayload("<a/>"))}));
  const Bytes file = Cat({Ftyp(), mdat, moov});
  auto parser = AR::MakeParser();
  ASSERT_EQ(parser->OpenMemory(file.data(), file.size()), AR::kOK);

  std::vector<AR::BoxInfo> top;
  ASSERT_EQ(parser->GetChildren(nullptr, top), AR::kOK);
  ASSERT_EQ(top.size(), 3u);
  EXPECT_EQ(top[0].type, MakeFourCC("ftyp"));
  EXPECT_EQ(top[1].offset, Ftyp().size());
  EXPECT_EQ(top[1].size, mdat.size());
  EXPECT_EQ(top[2].headerSize, 16u);
  EXPECT_EQ(top[2].size, moov.size());

  std::vector<AR::BoxInfo> inMoov;
  ASSERT_EQ(parser->GetChildren(&top[2], inMoov), AR::kOK);
  ASSERT_EQ(inMoov.size(), 2u);
  EXPECT_EQ(inMoov[1].type, MakeFourCC("meta"));
  EXPECT_EQ(inMoov[1].childrenStart, 12u);  // after version and flags

  const AR::FourCC path[] = {MakeFourCC("moov"), MakeFourCC("meta"), MakeFourCC("hdlr")};
  AR::BoxInfo hdlr;
  ASSERT_EQ(parser->FindBox(path, hdlr), AR::kOK);
  std::shared_ptr<AR::IAtom> contents;
  ASSERT_EQ(parser->ReadContents(hdlr, contents), AR::kOK);
  EXPECT_EQ(contents->GetType(), MakeFourCC("hdlr"));
  EXPECT_EQ(contents->GetSize(), hdlr.size - 8);

  // A BoxInfo that does not lie in the input is refused, not read.
  AR::BoxInfo bogus = hdlr;
  bogus.size = file.size();
  EXPECT_EQ(parser->ReadContents(bogus, contents), AR::kErrMalformed);
  EXPECT_EQ(parser->GetChildren(&bogus, inMoov), AR::kErrMalformed);
}

TEST(AtomReader, OversizedMetadataIsRefused) {
  Bytes big = Cat({Box("moov", Box("meta", Bytes(AR::kMaxContentsSize + 1, 1)))});
  EXPECT_EQ(MovieMeta(big).result, AR::kErrTooLarge);
}

TEST(AtomReader, OpensFilesAndRefusesWhatIsNotOne) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("atomreader-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const Bytes payload = NrtMetaPayload(kXml);
  const Bytes file = Cat({Ftyp(), Mdat(100), Box("moov", Cat({Mvhd(), Box("meta", payload)}))});
  fs::path mp4 = dir / "C0001.MP4";
  std::ofstream(mp4, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));

  auto parser = AR::MakeParser();
  std::shared_ptr<AR::IAtom> meta;
  EXPECT_EQ(parser->GetMovieMetadata(meta), AR::kErrNotOpen);
  EXPECT_EQ(parser->OpenFile(tessel::utility::UTF8to16(mp4.string())), AR::kOK);
  ASSERT_EQ(parser->GetMovieMetadata(meta), AR::kOK);
  EXPECT_EQ(Bytes(meta->GetData(), meta->GetData() + meta->GetSize()), payload);

  EXPECT_EQ(parser->OpenFile(tessel::utility::UTF8to16((dir / "missing.MP4").string())), AR::kErrOpen);
  EXPECT_EQ(parser->GetMovieMetadata(meta), AR::kErrNotOpen);
  EXPECT_EQ(parser->OpenFile(tessel::utility::UTF8to16(dir.string())), AR::kErrOpen);
  EXPECT_EQ(parser->OpenFile(u""), AR::kErrOpen);
  fs::remove_all(dir);
}

}  // namespace
