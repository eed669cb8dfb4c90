// The loaded plug-in on generated cards: what the frame itself answers once a
// clip is open (native format, frame size) and that suites are asked of the
// host once per process, however many files open.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "Host/PluginHost.h"
#include "Host/SuiteRegistry.h"
#include "ImporterSDK.h"
#include "cardgen/CardGenerator.h"
#include "tessel/String.h"

namespace {

const std::string kPlugin = std::string(QELVEX_BUILD_DIR) + "/plugins/Qelvex.so";

class PluginOnCards : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root = std::filesystem::temp_directory_path() / ("qelvex-frame-" + std::to_string(::getpid()));
    for (const char* format : {"1080i59.94", "720p50"}) {
      cardgen::CardOptions options;
      options.outDir = (root / format).string();
      options.format = format;
      options.frames = 6;
      options.clips = 2;
      manifests.push_back(cardgen::MakeCards(options));
      dirs.push_back(options.outDir);
    }
    host = new Host::PluginHost;
    ASSERT_TRUE(host->Load(kPlugin)) << host->LastError();
    ASSERT_EQ(host->Initialize(), resultInitDone);
  }
  static void TearDownTestSuite() {
    delete host;
    std::filesystem::remove_all(root);
  }
  static std::u16string Mp4(size_t card, size_t clip) {
    return tessel::utility::UTF8to16((std::filesystem::path(dirs[card]) / manifests[card].clips[clip].mp4).string());
  }
  // Opens and reads the properties; answers the instance.
  static void* OpenWithProperties(size_t card, size_t clip) {
    const auto open = host->OpenFile(Mp4(card, clip));
    EXPECT_EQ(open.result, resultSuccess);
    if (!open.instance) return nullptr;
    ImportFileInfoRec file{};
    ImportClipInfoRec info{};
    info.instance = open.instance;
    EXPECT_EQ(host->Call(selGetClipInfo, reinterpret_cast<ImportParam>(&file), reinterpret_cast<ImportParam>(&info)),
              resultSuccess);
    return open.instance;
  }

  static inline std::filesystem::path root;
  static inline std::vector<cardgen::Manifest> manifests;
  static inline std::vector<std::string> dirs;
  static inline Host::PluginHost* host = nullptr;
};

TEST_F(PluginOnCards, NativeFormatAndFrameSizeFollowTheClip) {
  struct {
    size_t card;
    const char* native;
    int32_t width, height;
  } cases[] = {{0, "yvi7", 1920, 1080}, {1, "yv17", 1280, 720}};
  for (const auto& c : cases) {
    void* instance = OpenWithProperties(c.card, 0);
    ASSERT_NE(instance, nullptr);
    ImportIndexedPixelFormatRec format{instance, 0};
    EXPECT_EQ(host->Call(selGetIndexedPixelFormat, 0, reinterpret_cast<ImportParam>(&format)), resultSuccess);
    const uint32_t code = format.pixelFormat;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&code), 4), c.native);

    ImportFrameSizeRec size{};
    size.instance = instance;
    EXPECT_EQ(host->Call(selGetFrameSize, reinterpret_cast<ImportParam>(&size), 0), resultSuccess);
    EXPECT_EQ(size.width, c.width);
    EXPECT_EQ(size.height, c.height);
    EXPECT_EQ(host->DisposeFile(instance), resultSuccess);
  }
}

TEST_F(PluginOnCards, EachSuiteIsAskedOfTheHostAtMostOnce) {
  Host::SuiteRegistry& registry = Host::SuiteRegistry::Global();
  registry.ResetCounts();
  std::vector<void*> instances;
  for (size_t card = 0; card < 2; ++card)
    for (size_t clip = 0; clip < 2; ++clip) instances.push_back(OpenWithProperties(card, clip));
  const char* suites[][2] = {{"Importer File Manager Suite", "4"}, {"Vistrel Fpix Suite", "1"},
                             {"Vistrel Fpix Cache Suite", "7"},    {"Vistrel Fpix Creator 2 Suite", "3"},
                             {"Vistrel Time Suite", "1"},          {"Vistrel Media Accelerator Suite", "4"}};
  for (auto& s : suites) EXPECT_LE(registry.AcquireCount(s[0], std::stoi(s[1])), 1u) << s[0];
  EXPECT_LE(registry.TotalAcquireCount(), std::size(suites) + 3);  // a few other suites at most, once each
  const uint32_t afterFirst = registry.TotalAcquireCount();
  for (void* instance : instances) {
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(host->CloseFile(instance), resultSuccess);
    // Re-open on the same instance after a close, as a host does.
    ImportOpenStatusRec status{};
    ImportOpenFileRec rec{};
    const std::u16string path = Mp4(0, 0);
    rec.path = path.c_str();
    rec.instance = instance;
    host->Call(selOpenFile, reinterpret_cast<ImportParam>(&status), reinterpret_cast<ImportParam>(&rec));
    EXPECT_EQ(host->DisposeFile(instance), resultSuccess);
  }
  EXPECT_EQ(registry.TotalAcquireCount(), afterFirst);
}

}  // namespace
