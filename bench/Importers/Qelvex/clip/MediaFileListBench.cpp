// Opening the clips of a card with many clips: the first open parses the card
// index, every later one should cost a modification-time query and a copy of
// the cached materials.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <xercesc/util/PlatformUtils.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Gantri/File.h"
#include "clip/CardIndex.h"
#include "clip/MediaFileList.h"
#include "tessel/String.h"

namespace {

constexpr int kClips = 500;

std::string Name(int i) {
  char name[8];
  std::snprintf(name, sizeof name, "C%04d", i + 1);
  return name;
}

// A card index of the size and shape a camera writes after a day of
// shooting: kClips clips, each with its support files.
struct Card {
  Card() {
    dir = std::filesystem::temp_directory_path() / ("qelvex-clip-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "CARD/BPAV");
    std::ofstream out(dir / "CARD/BPAV/MEDIAPRO.XML", std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MediaProfile createdAt=\"2026-01-01T10:00:00+00:00\" "
           "version=\"1.00\" name=\"CARD\">\n<Properties><System systemId=\"X\" systemKind=\"bench\"/></Properties>\n"
           "<Contents>\n";
    for (int i = 0; i < kClips; ++i) {
      const std::string n = Name(i), d = "./CLPR/" + n + "/";
      char umid[65];
      std::snprintf(umid, sizeof umid, "060A2B340101010501010D4313000000%032X", 0x1000u + i);
      out << "<Material uri=\"" << d << n << ".SMI\" type=\"MP4\" videoType=\"MPEG2HD35_1920_1080_MP@HL\" "
          << "audioType=\"LPCM16\" fps=\"59.94i\" dur=\"" << 300 + i << "\" ch=\"2\" aspectRatio=\"16:9\" "
          << "offset=\"0\" umid=\"" << umid << "\">\n"
          << "  <Component uri=\"" << d << n << ".MP4\" type=\"MP4\" dur=\"" << 300 + i
          << "\" fps=\"59.94i\" ch=\"2\"/>\n"
          << "  <RelevantInfo uri=\"" << d << n << "M01.XML\" type=\"XML\"/>\n"
          << "  <RelevantInfo uri=\"" << d << n << "R01.BIM\" type=\"BiM\" offset=\"0\"/>\n"
          << "  <RelevantInfo uri=\"" << d << n << "I01.PPN\" type=\"PPN\"/>\n"
          << "</Material>\n";
    }
    out << "</Contents>\n</MediaProfile>\n";
    out.close();
    index = (dir / "CARD/BPAV/MEDIAPRO.XML").string();
    for (int i = 0; i < kClips; ++i) {
      clips.push_back(tessel::utility::UTF8to16((dir / "CARD/BPAV/CLPR" / Name(i) / (Name(i) + ".MP4")).string()));
    }
  }
  ~Card() { std::filesystem::remove_all(dir); }

  // A new modification time, as when the camera rewrites the index.
  void Touch() {
    ++stamp;
    const struct timespec t[2] = {{1700000000, stamp}, {1700000000, stamp}};
    ::utimensat(AT_FDCWD, index.c_str(), t, 0);
  }

  std::filesystem::path dir;
  std::string index;
  std::vector<std::u16string> clips;
  long stamp = 0;
};

Card& TheCard() {
  static Card card;
  return card;
}

// Every iteration sees a changed index and parses it.
void BM_FirstOpen(benchmark::State& state) {
  Card& card = TheCard();
  std::size_t i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    card.Touch();
    Qelvex::MediaFileList list;
    state.ResumeTiming();
    benchmark::DoNotOptimize(Qelvex::BuildMediaFileList(card.clips[i++ % card.clips.size()], list));
  }
}
BENCHMARK(BM_FirstOpen)->Unit(benchmark::kMicrosecond);

// The index is unchanged: each open of the next clip comes from the cache.
void BM_LaterOpen(benchmark::State& state) {
  Card& card = TheCard();
  card.Touch();
  {
    Qelvex::MediaFileList warm;
    Qelvex::BuildMediaFileList(card.clips[0], warm);
  }
  std::size_t i = 0;
  for (auto _ : state) {
    Qelvex::MediaFileList list;
    benchmark::DoNotOptimize(Qelvex::BuildMediaFileList(card.clips[i++ % card.clips.size()], list));
  }
}
BENCHMARK(BM_LaterOpen)->Unit(benchmark::kMicrosecond);

// What a later open may cost at most: the modification-time query and a
// copy of the materials, measured on their own beside BM_LaterOpen.
void BM_TimeQueryAndCopy(benchmark::State& state) {
  Card& card = TheCard();
  const std::u16string index = tessel::utility::UTF8to16(card.index);
  Qelvex::CardMaterialList cached;
  Qelvex::ParseCardIndex(index, cached);
  for (auto _ : state) {
    std::int64_t time = 0;
    benchmark::DoNotOptimize(Gantri::File::GetLastModificationTime(index, time));
    Qelvex::CardMaterialList copy(cached);
    benchmark::DoNotOptimize(copy.data());
  }
  state.counters["materials"] = double(cached.size());
}
BENCHMARK(BM_TimeQueryAndCopy)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  xercesc::XMLPlatformUtils::Initialize();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  xercesc::XMLPlatformUtils::Terminate();
  return 0;
}
