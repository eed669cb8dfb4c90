// Hostile cards: generated cards with one thing made wrong, each opened and
// read through the loaded plug-in the way a host does (open, properties,
// frames, audio, timecode, analysis details, creation date, copy, close).
// Every selector must answer one of its documented results, and nothing
// outside the copy's destination may change. Rows that need more than that
// say so in their check.
//
// Adding a case is adding a row to kRows.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CardFixture.h"
#include "Host/Clip.h"
#include "ImporterSDK.h"
#include "LoadedPlugin.h"
#include "cardgen/CardGenerator.h"
#include "tessel/String.h"

namespace {

namespace fs = std::filesystem;
using qelvex_test::CardFixture;
using qelvex_test::P;

const auto* const kCleanup = ::testing::AddGlobalTestEnvironment(new qelvex_test::CardCleanup);

// --- the cards ---------------------------------------------------------------

// A take of two clips of 10 frames, 50 frames per second (so the timecode
// looks into the MP4's boxes too), with stereo sound.
cardgen::CardOptions TakeOptions() {
  cardgen::CardOptions o;
  o.format = "720p50";
  o.audio = "stereo16";
  o.frames = 10;
  o.clips = 2;
  o.take = true;
  return o;
}
// One clip of a larger format, whose files replace the take's.
cardgen::CardOptions LargeOptions() {
  cardgen::CardOptions o;
  o.format = "1080i59.94";
  o.frames = 4;
  return o;
}
constexpr int kTakeFrames = 20;

// The row's own copy of the cards, in a folder that also holds a file
// outside every card for links to point at.
struct Work {
  fs::path root;
  fs::path Card() const { return root / "CARD"; }
  fs::path Bpav() const { return Card() / "BPAV"; }
  fs::path Clip(int n) const { return Bpav() / "CLPR" / ("C000" + std::to_string(n)); }
  fs::path Mp4(int n) const { return Clip(n) / ("C000" + std::to_string(n) + ".MP4"); }
  fs::path Ppn(int n) const { return Clip(n) / ("C000" + std::to_string(n) + "I01.PPN"); }
  fs::path Bim(int n) const { return Clip(n) / ("C000" + std::to_string(n) + "R01.BIM"); }
  fs::path Xml(int n) const { return Clip(n) / ("C000" + std::to_string(n) + "M01.XML"); }
  fs::path Index() const { return Bpav() / "MEDIAPRO.XML"; }
  fs::path Playlist() const { return Bpav() / "TAKR" / "T0001" / "T0001.SMI"; }
  fs::path Outside() const { return root / "outside"; }
  fs::path Destination() const { return root / "copy"; }
  fs::path Large() const { return root / "large"; }  // the larger format's card
  fs::path LargeClip() const { return Large() / "BPAV" / "CLPR" / "C0001"; }
};

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
void Spit(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// Replaces the first `from` of a text file.
void Edit(const fs::path& p, const std::string& from, const std::string& to) {
  std::string text = Slurp(p);
  const auto at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from << " not in " << p;
  text.replace(at, from.size(), to);
  Spit(p, text);
}
void Patch(const fs::path& p, std::uint64_t offset, const std::vector<std::uint8_t>& bytes) {
  std::string data = Slurp(p);
  ASSERT_LE(offset + bytes.size(), data.size());
  std::memcpy(data.data() + offset, bytes.data(), bytes.size());
  Spit(p, data);
}
void Cut(const fs::path& p, std::uint64_t size) { fs::resize_file(p, size); }
void Link(const fs::path& target, const fs::path& link) {
  fs::remove_all(link);
  fs::create_symlink(target, link);
}

// The Component dur of clip n in the card index.
void SetDuration(const Work& w, int n, const std::string& dur) {
  const std::string mp4 = "C000" + std::to_string(n) + ".MP4\" type=\"MP4\" dur=\"";
  std::string text = Slurp(w.Index());
  const auto at = text.find(mp4);
  ASSERT_NE(at, std::string::npos);
  const auto value = at + mp4.size();
  text.replace(value, text.find('"', value) - value, dur);
  Spit(w.Index(), text);
}

// Picture size field (word A bits 60-40) of picture index entry i.
void SetPictureSize(const fs::path& ppn, int entry, std::uint32_t size) {
  std::string data = Slurp(ppn);
  const std::size_t at = 32 + 16 * std::size_t(entry);
  ASSERT_LE(at + 8, data.size());
  std::uint64_t a = 0;
  for (int i = 0; i < 8; ++i) a = (a << 8) | std::uint8_t(data[at + i]);
  a = (a & ~(std::uint64_t(0x1FFFFF) << 40)) | (std::uint64_t(size & 0x1FFFFF) << 40);
  for (int i = 7; i >= 0; --i, a >>= 8) data[at + i] = char(a & 0xFF);
  Spit(ppn, data);
}

// --- what the selectors answered ---------------------------------------------

struct Observed {
  int32_t open = -1;
  int32_t properties = -1;
  ImportFileInfoRec info{};
  int32_t timecode = -1;
  std::string timecodeText;
  int32_t details = -1;
  int32_t creationDate = -1;
  int32_t copy = -1;
  bool readThroughHost = false;  // the clip opened again for frames and audio
  std::vector<int32_t> frames;   // first, middle, last, reduced first
  std::vector<bool> flatFrames;  // each a single grey: the failure picture
  std::vector<int32_t> audio;    // start, end, continued
};

using Step = std::function<void(const Work&)>;
using Check = std::function<void(const Work&, const Observed&)>;

struct Row {
  const char* name;
  Step mutate;                 // on the cards before anything is opened
  Step afterOpen = nullptr;    // once the clip is open with its properties
  Step prepareCopy = nullptr;  // on the destination before the copy
  bool cancelCopy = false;     // the copy's progress function stops it
  Check check = nullptr;       // what this row needs beyond clean answers
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// --- the rows ----------------------------------------------------------------

const Row kRows[] = {
    // Durations in the card index are claims; the picture index decides.
    {"DurationOfAllOnes", [](const Work& w) { SetDuration(w, 1, "4294967295"); }, nullptr, nullptr, false,
     [](const Work&, const Observed& o) {
       EXPECT_EQ(std::int64_t{o.info.durationFrames}, kTakeFrames);  // packed: copied
       ASSERT_EQ(o.frames.size(), 4u);
       EXPECT_EQ(o.frames[2], resultSuccess);
       EXPECT_FALSE(o.flatFrames[2]) << "the second clip's last frame";
     }},
    {"DurationPastThePictures", [](const Work& w) { SetDuration(w, 1, "20"); }, nullptr, nullptr, false,
     [](const Work&, const Observed& o) {
       EXPECT_EQ(std::int64_t{o.info.durationFrames}, kTakeFrames);  // packed: copied
       ASSERT_EQ(o.frames.size(), 4u);
       for (std::size_t i = 0; i < o.frames.size(); ++i) EXPECT_FALSE(o.flatFrames[i]) << "frame request " << i;
     }},
    {"DurationNotANumber", [](const Work& w) { SetDuration(w, 2, "ten"); }},
    // Media cut short once the clip is open: the lost audio is an error.
    {"MediaCutAfterOpen", nullptr,
     [](const Work& w) {
       Cut(w.Mp4(1), fs::file_size(w.Mp4(1)) / 2);
       Cut(w.Mp4(2), fs::file_size(w.Mp4(2)) / 2);
     },
     nullptr, false,
     [](const Work&, const Observed& o) {
       ASSERT_TRUE(o.readThroughHost);
       EXPECT_NE(std::count(o.audio.begin(), o.audio.end(), resultAudioReadFailed), 0);
     }},
    {"MediaCutBeforeOpen", [](const Work& w) { Cut(w.Mp4(2), 100); }},
    {"MediaEmpty", [](const Work& w) { Cut(w.Mp4(1), 0); }},
    // Timecode blocks that are not timecodes.
    {"TimecodeDigitsNotDecimal",
     [](const Work& w) {
       Patch(w.Bim(1), 0x1000C, {0x45, 0xFE, 0xAF, 0xDD});
     },
     nullptr, nullptr, false,
     [](const Work&, const Observed& o) { EXPECT_EQ(o.timecode, resultNoTimecode) << o.timecodeText; }},
    {"TimecodeFileShort", [](const Work& w) { Cut(w.Bim(1), 0x1000C + 3); }},
    {"TimecodeFileMissing", [](const Work& w) { fs::remove(w.Bim(1)); }},
    // Picture index damage.
    {"PictureIndexCutInsideAnEntry", [](const Work& w) { Cut(w.Ppn(1), 32 + 16 * 3 + 7); }},
    {"PictureIndexHeaderOnly", [](const Work& w) { Cut(w.Ppn(2), 32); }},
    {"PictureIndexShorterThanItsHeader", [](const Work& w) { Cut(w.Ppn(1), 31); }},
    {"PictureSizeZero",
     [](const Work& w) {
       SetPictureSize(w.Ppn(1), 0, 0);
       SetPictureSize(w.Ppn(1), 4, 0);
     }},
    {"PictureSizeLargest",
     [](const Work& w) {
       SetPictureSize(w.Ppn(1), 0, 0x1FFFFF);
       SetPictureSize(w.Ppn(2), 9, 0x1FFFFF);
     }},
    {"PictureIndexOversized", [](const Work& w) { Cut(w.Ppn(1), 26214401); }},
    // Links and loops.
    {"MediaFileLinksToItself", [](const Work& w) { Link(w.Mp4(1), w.Mp4(1)); }},
    {"PictureIndexLinksToAFolder", [](const Work& w) { Link(w.Outside(), w.Ppn(1)); }},
    {"CardIndexLinksToItself", [](const Work& w) { Link(w.Index(), w.Index()); }},
    {"TakeContinuesInItself",
     [](const Work& w) {
       // The last ref has no clipEnd and names the take itself: the search
       // for its continuation must end.
       std::string smi = Slurp(w.Playlist());
       const std::string index = Slurp(w.Index());
       const auto take = index.find("./TAKR/T0001/T0001.SMI");
       const auto umid = index.find("umid=\"", take) + 6;
       const std::string takeUmid = index.substr(umid, 64);
       const auto last = smi.rfind("<ref ");
       smi.insert(last, "<ref src=\"urn:smpte:umid:" + takeUmid + "\" type=\"edl\"/>\n\t\t\t");
       Spit(w.Playlist(), smi);
     }},
    {"TakeNamesNothingOnTheCard", [](const Work& w) { Edit(w.Playlist(), "umid:060A", "umid:FFFF"); }},
    // Boxes whose sizes run past the file.
    {"MovieBoxOfTheLargestSize",
     [](const Work& w) {
       const std::string mp4 = Slurp(w.Mp4(1));
       const auto moov = mp4.find("moov");
       ASSERT_NE(moov, std::string::npos);
       Patch(w.Mp4(1), moov - 4, {0xFF, 0xFF, 0xFF, 0xFF});
     }},
    {"MovieBoxOfA64BitSize",
     [](const Work& w) {
       const std::string mp4 = Slurp(w.Mp4(1));
       const auto moov = mp4.find("moov");
       ASSERT_NE(moov, std::string::npos);
       // Size 1: a 64-bit size follows the type.
       Patch(w.Mp4(1), moov - 4, {0, 0, 0, 1});
       Patch(w.Mp4(1), moov + 4, {0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0});
     }},
    {"MetaBoxOfTheLargestSize",
     [](const Work& w) {
       const std::string mp4 = Slurp(w.Mp4(1));
       const auto meta = mp4.find("meta");
       ASSERT_NE(meta, std::string::npos);
       Patch(w.Mp4(1), meta - 4, {0xFF, 0xFF, 0xFF, 0xF0});
     }},
    {"ClipMetadataNotXml", [](const Work& w) { Spit(w.Xml(1), std::string(5000, '<')); }},

    // Frame sizes that disagree, links on the card and in the destination,
    // documents deep or long, a cancelled copy.
    {"FrameSizeSmallerInTheMetadata",
     [](const Work& w) {
       // A 1920x1080 stream whose metadata declares 1280x720.
       for (const char* ext : {".MP4", "I01.PPN"})
         fs::copy_file(w.LargeClip() / ("C0001" + std::string(ext)), w.Clip(1) / ("C0001" + std::string(ext)),
                       fs::copy_options::overwrite_existing);
     },
     nullptr, nullptr, false, nullptr},
    {"LargerMediaAfterOpen", nullptr,
     [](const Work& w) {
       for (const char* ext : {".MP4", "I01.PPN"})
         fs::copy_file(w.LargeClip() / ("C0001" + std::string(ext)), w.Clip(1) / ("C0001" + std::string(ext)),
                       fs::copy_options::overwrite_existing);
     },
     nullptr, false, nullptr},
    {"TakeFolderLinksOutsideTheCard",
     [](const Work& w) {
       // The folder on the machine holds the take's files and one more.
       const fs::path take = w.Playlist().parent_path();
       fs::copy(take, w.Outside() / "T0001", fs::copy_options::recursive);
       Spit(w.Outside() / "T0001" / "secret.txt", "not on the card\n");
       Link(w.Outside() / "T0001", take);
     },
     nullptr, nullptr, false,
     [](const Work& w, const Observed&) {
       EXPECT_FALSE(fs::exists(w.Destination() / "BPAV" / "TAKR" / "T0001" / "secret.txt"));
     }},
    {"PartialIndexPlantedAsALink", nullptr, nullptr,
     [](const Work& w) {
       fs::create_directories(w.Destination() / "BPAV");
       fs::create_symlink(w.Outside() / "keep.txt", w.Destination() / "BPAV" / "MEDIAPRO.XML.partial");
     },
     false, nullptr},
    {"DeeplyNestedCardIndex",
     [](const Work& w) {
       std::string open, close;
       for (int i = 0; i < 300000; ++i) open += "<a>", close += "</a>";
       Edit(w.Index(), "<RelevantInfo ", open + close + "<RelevantInfo ");
     },
     nullptr, nullptr, false, nullptr},
    {"CancelledCopyLeavesNoFolders", nullptr, nullptr, nullptr, true,
     [](const Work& w, const Observed& o) {
       EXPECT_EQ(o.copy, resultCopyCancelled);
       if (fs::exists(w.Destination()))
         for (const auto& e : fs::recursive_directory_iterator(w.Destination())) ADD_FAILURE() << "left " << e.path();
     }},
    {"RepeatedElementsInTheClipMetadata",
     [](const Work& w) {
       std::string many;
       for (int i = 0; i < 20000; ++i) many += "<Creator>x</Creator>";
       Edit(w.Xml(1), "<Creator>", many + "<Creator>");
     },
     nullptr, nullptr, false, nullptr},
};

// --- running a row -----------------------------------------------------------

// Every path under root except those under `skip`, with what it is: a link
// by its target (never followed), a file by its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& root, const fs::path& skip) {
  std::map<std::string, std::string> seen;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    const fs::path& p = it->path();
    if (p == skip) {
      it.disable_recursion_pending();
      continue;
    }
    const std::string key = p.lexically_relative(root).string();
    if (it->is_symlink())
      seen[key] = "link " + fs::read_symlink(p).string();
    else if (it->is_directory())
      seen[key] = "folder";
    else
      seen[key] = Slurp(p);
  }
  return seen;
}

bool Flat(const Host::Clip::Picture& picture) {
  const auto& y = picture.plane[0];
  return !y.empty() && std::all_of(y.begin(), y.end(), [&](std::uint8_t v) { return v == y.front(); });
}

// Stops the copy once it has written something.
int32_t CancelOnceWriting(void*, std::uint64_t done, std::uint64_t) { return done > 0 ? 1 : 0; }

// The paths whose kind or contents differ between two snapshots.
std::vector<std::string> Changed(const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after) {
  std::vector<std::string> changed;
  for (const auto& [path, what] : before) {
    const auto it = after.find(path);
    if (it == after.end())
      changed.push_back(path + " (removed)");
    else if (it->second != what)
      changed.push_back(path + " (changed)");
  }
  for (const auto& [path, what] : after)
    if (!before.count(path)) changed.push_back(path + " (added)");
  return changed;
}

bool OneOf(std::int32_t value, std::initializer_list<std::int32_t> allowed) {
  return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

class HostileCard : public qelvex_test::LoadedPlugin, public ::testing::WithParamInterface<Row> {
 protected:
  void SetUp() override {
    const auto& take = CardFixture::Make("hostile-take", TakeOptions());
    const auto& large = CardFixture::Make("hostile-large", LargeOptions());
    ASSERT_EQ(take.clips.size(), 2u);
    ASSERT_EQ(large.clips.size(), 1u);
    work.root = CardFixture::Root() / ("hostile-" + std::string(GetParam().name));
    fs::remove_all(work.root);
    fs::create_directories(work.root);
    fs::copy(CardFixture::Path("hostile-take", take.clips[0].card), work.Card(),
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    fs::copy(CardFixture::Path("hostile-large", large.clips[0].card), work.Large(),
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    fs::create_directories(work.Outside());
    Spit(work.Outside() / "keep.txt", "outside every card\n");
  }
  void TearDown() override { fs::remove_all(work.root); }

  int32_t Copy(void* instance, bool cancel) {
    const std::u16string dest = tessel::utility::UTF8to16(work.Destination().string());
    ImportCopyOrTrimRec rec{};
    rec.instance = instance;
    rec.operation = copyOperationCopy;
    rec.destination = dest.c_str();
    rec.progress = cancel ? &CancelOnceWriting : nullptr;
    return host->Call(selCopyOrTrimClip, P(&rec), 0);
  }

  // Open, properties, timecode, details, creation date, copy and close on
  // one instance, answered however the clip is.
  void ThroughTheEntryPoint(const Row& row, Observed& o) {
    const std::u16string mp4 = tessel::utility::UTF8to16(work.Mp4(1).string());
    const auto open = host->OpenFile(mp4);
    o.open = open.result;
    EXPECT_TRUE(OneOf(o.open, {resultSuccess, resultFileRejected})) << "open answered " << o.open;
    if (!open.instance) return;
    o.properties = qelvex_test::ClipInfo(*host, open.instance, o.info);
    EXPECT_TRUE(OneOf(o.properties, {resultSuccess, resultNoClipInfo, resultUnknownFormat})) << o.properties;

    ImportTimecodeRec tc{};
    tc.instance = open.instance;
    o.timecode = host->Call(selGetTimecode, 0, P(&tc));
    o.timecodeText.assign(tc.timecode, strnlen(tc.timecode, sizeof tc.timecode));
    EXPECT_TRUE(OneOf(o.timecode, {resultSuccess, resultNoTimecode})) << o.timecode;

    std::vector<char> text(1 << 16);
    ImportAnalysisDetailsRec details{};
    details.instance = open.instance;
    details.text.buffer = text.data();
    details.text.bufferSize = std::uint32_t(text.size());
    o.details = host->Call(selGetAnalysisDetails, 0, P(&details));
    EXPECT_TRUE(OneOf(o.details, {resultSuccess, resultTextTruncated, resultNoMetadata})) << o.details;
    ImportTextRec date{};
    date.buffer = text.data();
    date.bufferSize = std::uint32_t(text.size());
    o.creationDate = host->Call(selGetCreationDate, P(&date), P(open.instance));
    EXPECT_TRUE(OneOf(o.creationDate, {resultSuccess, resultTextTruncated, resultNoMetadata})) << o.creationDate;

    if (row.prepareCopy) row.prepareCopy(work);
    o.copy = Copy(open.instance, row.cancelCopy);
    EXPECT_TRUE(OneOf(o.copy, {resultSuccess, resultNothingToCopy, resultCopyFailed, resultCopyCancelled})) << o.copy;

    EXPECT_EQ(host->CloseFile(open.instance), resultSuccess);
    EXPECT_EQ(host->DisposeFile(open.instance), resultSuccess);
  }

  // Frames and audio as a host reads a clip it opened, with the row's change
  // made after the open.
  void ThroughTheHost(const Row& row, Observed& o) {
    std::string why;
    auto clip = Host::Clip::Open(*host, tessel::utility::UTF8to16(work.Mp4(1).string()), why);
    if (!clip) return;
    o.readThroughHost = true;
    if (row.afterOpen) row.afterOpen(work);
    const std::int64_t frames = clip->Info().durationFrames;
    Host::Clip::Picture picture;
    const std::int64_t wanted[][3] = {{0, 0, 0}, {frames / 2, 0, 0}, {frames - 1, 0, 0}, {0, 1, 1}};
    for (const auto& [frame, h, v] : wanted) {
      picture = Host::Clip::Picture{};
      const int32_t r = clip->ReadFrame(frame, std::int32_t(h), std::int32_t(v), picture);
      EXPECT_TRUE(OneOf(r, {resultSuccess, resultNoMatchingFormat})) << "frame " << frame << " answered " << r;
      o.frames.push_back(r);
      o.flatFrames.push_back(r == resultSuccess && Flat(picture));
    }
    if (clip->Info().hasAudio) {
      std::vector<std::vector<float>> channels;
      const std::int64_t samples = clip->Info().audioSampleFrames;
      for (std::int64_t position : {std::int64_t(0), samples > 3000 ? samples - 3000 : 0, std::int64_t(-1)}) {
        const int32_t r = clip->ReadAudio(position, 4000, channels);
        EXPECT_TRUE(OneOf(r, {resultSuccess, resultAudioPastEnd, resultAudioReadFailed}))
            << "audio at " << position << " answered " << r;
        o.audio.push_back(r);
      }
    }
    clip->StartTimecode();
    clip->AnalysisDetails();
  }

  Work work;
};

TEST_P(HostileCard, AnswersCleanlyAndWritesOnlyTheCopy) {
  const Row& row = GetParam();
  if (row.mutate) row.mutate(work);
  if (HasFatalFailure()) return;

  Observed o;
  auto before = Snapshot(work.root, work.Destination());
  ThroughTheEntryPoint(row, o);
  EXPECT_EQ(Changed(before, Snapshot(work.root, work.Destination())), std::vector<std::string>{})
      << "outside the copy";

  ThroughTheHost(row, o);
  if (row.check) row.check(work, o);
}

INSTANTIATE_TEST_SUITE_P(Rows, HostileCard, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
