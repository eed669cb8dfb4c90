// The loaded plug-in, driven through the reference host as an editing
// application drives it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Host/HostMemory.h"
#include "Host/PluginHost.h"
#include "Hostlib/Hostlib.h"
#include "ImporterSDK.h"
#include "tessel/Assert.h"
#include "tessel/Trace.h"

namespace {

const std::string kPlugin = std::string(QELVEX_BUILD_DIR) + "/plugins/Qelvex.so";

class Plugin : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    host = new Host::PluginHost;
    ASSERT_TRUE(host->Load(kPlugin)) << host->LastError();
    ASSERT_EQ(host->Initialize(), resultInitDone);
  }
  static void TearDownTestSuite() {
    host->Shutdown();
    delete host;
    host = nullptr;
  }
  static int32_t Call(int32_t sel, ImportParam p1, ImportParam p2) { return host->Call(sel, p1, p2); }
  template <class T>
  static ImportParam P(T* p) {
    return reinterpret_cast<ImportParam>(p);
  }
  // A fresh instance, made the way a host gets one before opening: the
  // properties selector creates it on demand and keeps it.
  static void* NewInstance() {
    ImportClipInfoRec info{};
    Call(selGetClipInfo, 0, P(&info));
    return info.instance;
  }
  static Host::PluginHost* host;
};
Host::PluginHost* Plugin::host = nullptr;

TEST(PluginModule, ExportsOnlyTheEntryPoint) {
  FILE* nm = ::popen(("nm -D --defined-only '" + kPlugin + "'").c_str(), "r");
  ASSERT_NE(nm, nullptr);
  std::set<std::string> names;
  char line[512];
  while (std::fgets(line, sizeof line, nm)) {
    char addr[64], type[8], name[400];
    if (std::sscanf(line, "%63s %7s %399s", addr, type, name) == 3) names.insert(name);
  }
  ASSERT_EQ(::pclose(nm), 0);
  EXPECT_EQ(names, std::set<std::string>{"xImportEntry"});
}

std::string RunAndCapture(const std::string& command, int* status) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[512];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  *status = ::pclose(p);
  return out;
}

// A copied build tree still loads: the module and the programs find the
// platform libraries next to them, not where they were built.
TEST(PluginModule, LoadsFromACopiedTree) {
  char dir[] = "/tmp/qelvex-tree-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string tree = dir;
  const std::string build = QELVEX_BUILD_DIR;
  int status = -1;
  RunAndCapture("mkdir -p '" + tree + "/bin' && cp -r '" + build + "/lib' '" + build + "/plugins' '" + tree +
                    "/' && cp '" + build + "/bin/qelvex-host-formats' '" + tree + "/bin/'",
                &status);
  ASSERT_EQ(status, 0);
  const std::string out = RunAndCapture("env -u LD_LIBRARY_PATH '" + tree + "/bin/qelvex-host-formats' '" + tree +
                                            "/plugins/Qelvex.so' 2>&1",
                                        &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out, "name: XDCAM-EX Movie\nshort name: XDCAM-EX\nextension: mp4\n");
  RunAndCapture("rm -rf '" + tree + "'", &status);
}

TEST_F(Plugin, InitWritesItsFieldsAndNothingElse) {
  unsigned char rec[sizeof(ImportInitRec)];
  std::memset(rec, 0xA5, sizeof rec);
  EXPECT_EQ(Call(selInit, P(rec), 0), resultInitDone);
  const std::pair<size_t, int32_t> written[] = {{12, 0}, {36, 0}, {48, 1}, {52, 20},
                                                {56, 1}, {72, 1}, {84, 1}, {88, 1}};
  std::vector<bool> isField(sizeof rec, false);
  for (auto [offset, value] : written) {
    int32_t v;
    std::memcpy(&v, rec + offset, 4);
    EXPECT_EQ(v, value) << "byte " << offset;
    for (size_t i = 0; i < 4; ++i) isField[offset + i] = true;
  }
  for (size_t i = 0; i < sizeof rec; ++i) {
    if (!isField[i]) {
      EXPECT_EQ(rec[i], 0xA5) << "byte " << i << " changed";
    }
  }
}

TEST_F(Plugin, InitWithoutStdParmsFailsAfterTheFirstMark) {
  std::vector<std::string> lines;
  tessel::debug::SetTraceSink([&](std::string_view, int, std::string_view line) { lines.emplace_back(line); });
  tessel::debug::SetTraceLevel("StartupTime", 9);

  ImportInitRec rec{};
  EXPECT_EQ(host->Entry()(selInit, nullptr, P(&rec), 0), resultInitFailed);
  ImportInitRec untouched{};
  EXPECT_EQ(std::memcmp(&rec, &untouched, sizeof rec), 0);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("> <StartupTime> <"), std::string::npos);
  EXPECT_NE(lines[0].find("Start Initializing Qelvex"), std::string::npos);

  lines.clear();
  EXPECT_EQ(Call(selInit, P(&rec), 0), resultInitDone);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("Start Initializing Qelvex"), std::string::npos);
  EXPECT_NE(lines[1].find("Finish Initializing Qelvex"), std::string::npos);
  EXPECT_EQ(lines[1].substr(lines[1].size() - 2), "\r\n");

  tessel::debug::SetTraceLevel("StartupTime", -1);
  tessel::debug::SetTraceSink({});
}

// Incomplete host tables or no init record: nothing to initialise against,
// so the answer is 39 and the record (when there is one) is left alone.
TEST_F(Plugin, InitWithIncompleteHostTablesFails) {
  HostUtilFuncs noBasicSuite{};
  HostFuncs noUtil{}, noGetter{};
  noUtil.memoryFuncs = Host::HostMemory::Funcs();
  noGetter.memoryFuncs = Host::HostMemory::Funcs();
  noGetter.utilFuncs = &noBasicSuite;
  ImportStdParms withoutFuncs{}, withoutUtil{}, withoutGetter{};
  withoutUtil.funcs = &noUtil;
  withoutGetter.funcs = &noGetter;
  for (ImportStdParms* sp : {&withoutFuncs, &withoutUtil, &withoutGetter}) {
    unsigned char rec[sizeof(ImportInitRec)];
    std::memset(rec, 0xA5, sizeof rec);
    EXPECT_EQ(host->Entry()(selInit, sp, P(rec), 0), resultInitFailed);
    for (unsigned char b : rec) ASSERT_EQ(b, 0xA5);
  }
  EXPECT_EQ(Call(selInit, 0, 0), resultInitFailed);
}

TEST_F(Plugin, DescribesOneFormat) {
  unsigned char rec[sizeof(ImportFormatRec)];
  std::memset(rec, 0xA5, sizeof rec);
  EXPECT_EQ(Call(selGetIndexedFormat, 0, P(rec)), resultSuccess);
  uint32_t type, flags;
  std::memcpy(&type, rec + 0, 4);
  std::memcpy(&flags, rec + 4, 4);
  EXPECT_EQ(type, 0x4D503420u);
  EXPECT_EQ(flags, 0xE608u);
  for (int i = 8; i < 12; ++i) EXPECT_EQ(rec[i], 0xA5) << i;
  EXPECT_STREQ(reinterpret_cast<char*>(rec + 12), "XDCAM-EX Movie");
  EXPECT_STREQ(reinterpret_cast<char*>(rec + 268), "XDCAM-EX");
  EXPECT_EQ(std::memcmp(rec + 300, "mp4\0\0", 5), 0);
  for (size_t i = 305; i < sizeof rec; ++i) EXPECT_EQ(rec[i], 0xA5) << i;
  // Bytes after each name's terminator are not written either.
  EXPECT_EQ(rec[12 + 15], 0xA5);
  EXPECT_EQ(rec[268 + 9], 0xA5);

  for (int64_t index : {int64_t{1}, int64_t{2}, int64_t{-1}, int64_t{0x100000001LL}}) {
    unsigned char other[sizeof(ImportFormatRec)];
    std::memset(other, 0x5A, sizeof other);
    EXPECT_EQ(Call(selGetIndexedFormat, index, P(other)), resultNoMoreEntries) << index;
    for (unsigned char b : other) ASSERT_EQ(b, 0x5A);
  }

  const auto formats = host->Formats();
  ASSERT_EQ(formats.size(), 1u);
  EXPECT_EQ(formats[0].extensions, std::vector<std::string>{"mp4"});
}

TEST_F(Plugin, SubtypeNameRecordInAHostBlock) {
  const size_t before = Host::HostMemory::OutstandingBlocks();
  ImportSubtypeNamesRec* rec = nullptr;
  EXPECT_EQ(Call(selGetSubtypeNames, 0, P(&rec)), resultSuccess);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(Host::HostMemory::Size(reinterpret_cast<char*>(rec)), 516u);
  EXPECT_EQ(std::memcmp(rec, "XECX", 4), 0);
  EXPECT_EQ(std::u16string(rec->name), u"XDCAM-EX");
  EXPECT_EQ(Host::HostMemory::OutstandingBlocks(), before + 1);  // the host owns it now
  Host::HostMemory::Release(reinterpret_cast<char*>(rec));

  // No block: nothing written, a memory error answered.
  Host::HostMemory::SetAllocationGate([](uint32_t) { return false; });
  ImportSubtypeNamesRec* untouched = reinterpret_cast<ImportSubtypeNamesRec*>(0x1234);
  EXPECT_EQ(Call(selGetSubtypeNames, 0, P(&untouched)), resultOutOfMemory);
  EXPECT_EQ(untouched, reinterpret_cast<ImportSubtypeNamesRec*>(0x1234));
  Host::HostMemory::SetAllocationGate({});
  EXPECT_EQ(Host::HostMemory::OutstandingBlocks(), before);
}

TEST_F(Plugin, ExceptionsFromTheHostAreReportedAndReachTheHost) {
  std::vector<std::string> reports;
  tessel::debug::SetAssertHandler([&](const tessel::debug::AssertReport& r, bool&) {
    reports.emplace_back(r.message);
    EXPECT_STREQ(r.function, "VxImportModule<class Qelvex::Qelvex>::ImportEntry");
    return false;
  });
  ImportSubtypeNamesRec* rec = nullptr;
  Host::HostMemory::SetAllocationGate([](uint32_t) -> bool { throw std::runtime_error("host heap gone"); });
  EXPECT_THROW(Call(selGetSubtypeNames, 0, P(&rec)), std::runtime_error);
  Host::HostMemory::SetAllocationGate([](uint32_t) -> bool { throw 42; });
  EXPECT_THROW(Call(selGetSubtypeNames, 0, P(&rec)), int);
  Host::HostMemory::SetAllocationGate({});
  tessel::debug::SetAssertHandler({});

  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0],
            "plugin.VxImportModule  importmod:0x0 Threw an EXCEPTION during  selector:54. what() returned host heap "
            "gone\r\n");
  EXPECT_EQ(reports[1], "plugin.VxImportModule  importmod:0x0 Threw an unknown EXCEPTION during  selector:54\r\n");
  EXPECT_EQ(rec, nullptr);
}

TEST_F(Plugin, FixedAnswersAndDefaults) {
  struct {
    int32_t selector;
    int32_t result;
  } cases[] = {{28, 100}, {36, 101}, {2, 3}, {3, 3}, {22, 3}, {50, 3}, {71, 3}, {75, 3}, {-1, 3}, {INT32_MIN, 3}};
  unsigned char rec[256] = {};
  for (auto c : cases) {
    EXPECT_EQ(Call(c.selector, P(rec), P(rec)), c.result) << c.selector;
  }
}

TEST_F(Plugin, PixelFormatsOfAClipWithoutMediaFiles) {
  void* instance = NewInstance();
  ASSERT_NE(instance, nullptr);
  const std::pair<int64_t, std::pair<int32_t, uint32_t>> cases[] = {
      {0, {0, 0x66646162}}, {1, {0, 0x58494D40}}, {2, {0, 0x30344D40}}, {3, {301, 0xCCCCCCCC}}};
  for (auto& [index, expected] : cases) {
    ImportIndexedPixelFormatRec rec{instance, 0xCCCCCCCC};
    EXPECT_EQ(Call(selGetIndexedPixelFormat, index, P(&rec)), expected.first) << index;
    EXPECT_EQ(rec.pixelFormat, expected.second) << index;
    ImportIndexedPixelFormatRec none{nullptr, 0xCCCCCCCC};
    EXPECT_EQ(Call(selGetIndexedPixelFormat, index, P(&none)), resultNoInstance);
    EXPECT_EQ(none.pixelFormat, 0xCCCCCCCCu);
  }
  EXPECT_EQ(std::memcmp("badf", &cases[0].second.second, 4), 0);

  ImportFrameSizeRec size;
  std::memset(&size, 0xFF, sizeof size);
  size.instance = instance;
  EXPECT_EQ(Call(selGetFrameSize, P(&size), 0), resultSuccess);  // no properties read yet
  EXPECT_EQ(size.width, 0);
  EXPECT_EQ(size.height, 0);
  size.instance = nullptr;
  EXPECT_EQ(Call(selGetFrameSize, P(&size), 0), resultNoInstance);

  EXPECT_EQ(host->DisposeFile(instance), resultSuccess);
}

TEST_F(Plugin, SelectorsThatOnlyTestTheInstance) {
  void* instance = NewInstance();
  ASSERT_NE(instance, nullptr);
  struct {
    int32_t selector;
    bool inParam1;
    size_t offset;
    int32_t withInstance, withNone;
  } cases[] = {
      {5, false, 92, 3, 3},  {13, false, 0, 0, 0}, {23, false, 0, 0, 0}, {53, false, 0, 0, 0}, {29, false, 20, 3, 3},
      {30, false, 20, 3, 3}, {40, true, 0, 3, 3},  {48, true, 0, 3, 3},  {49, false, 0, 3, 3}, {72, false, 0, 3, 3},
      {56, true, 0, 3, 5},   {59, true, 0, 3, 5},  {60, true, 0, 3, 5},  {58, false, 0, 3, 5}, {61, false, 0, 3, 5},
      {64, false, 0, 3, 5},  {67, false, 0, 3, 5}, {70, false, 0, 3, 5}, {73, false, 0, 3, 5}, {74, false, 0, 3, 5},
  };
  for (const auto& c : cases) {
    for (bool present : {true, false}) {
      unsigned char rec[128] = {};
      void* value = present ? instance : nullptr;
      std::memcpy(rec + c.offset, &value, sizeof value);
      const int32_t result = c.inParam1 ? Call(c.selector, P(rec), 0) : Call(c.selector, 0, P(rec));
      EXPECT_EQ(result, present ? c.withInstance : c.withNone) << c.selector << (present ? "" : " none");
    }
  }
  // Handlers that need an instance answer 5 without one.
  unsigned char none[256] = {};
  for (int32_t sel : {12, 25, 47, 52}) {
    EXPECT_EQ(Call(sel, P(none), P(none)), resultNoInstance) << sel;
  }
  for (int32_t sel : {45, 46, 51}) {
    EXPECT_EQ(Call(sel, P(none), 0), resultNoInstance) << sel;
  }
  EXPECT_EQ(Call(selCloseFile, 0, 0), resultNoInstance);
  EXPECT_EQ(Call(selGetCreationDate, P(none), 0), resultNoInstance);
  EXPECT_EQ(host->DisposeFile(nullptr), resultUnsupported);
  EXPECT_EQ(host->DisposeFile(instance), resultSuccess);
}

TEST_F(Plugin, HostTypeIsAsked) {
  const uint64_t before = Hostlib::GetApplicationTypeQueryCount();
  unsigned char rec[16] = {};
  EXPECT_EQ(Call(selQueryHostType, 0, P(rec)), resultSuccess);
  EXPECT_EQ(Hostlib::GetApplicationTypeQueryCount(), before + 1);
}

TEST_F(Plugin, AFileNoCardListsIsRejectedAndLeavesNoInstance) {
  const auto open = host->OpenFile(u"/nonexistent/card/BPAV/CLPR/A/A.MP4");
  EXPECT_EQ(open.result, resultFileRejected);
  EXPECT_EQ(open.instance, nullptr);
}

// Host threads call the entry point at once: each builds, queries and
// disposes of its own instances while all share the suite cache, the
// localiser and the host's memory.
TEST_F(Plugin, HostThreadsCallAtOnce) {
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &wrong] {
      for (int i = 0; i < 200; ++i) {
        void* instance = NewInstance();
        ImportIndexedPixelFormatRec format{instance, 0};
        if (Call(selGetIndexedPixelFormat, 0, P(&format)) != 0 || format.pixelFormat != 0x66646162) ++wrong[t];
        ImportSubtypeNamesRec* names = nullptr;
        if (Call(selGetSubtypeNames, 0, P(&names)) != 0 || std::u16string(names->name) != u"XDCAM-EX") ++wrong[t];
        Host::HostMemory::Release(reinterpret_cast<char*>(names));
        ImportFormatRec rec{};
        if (Call(selGetIndexedFormat, 0, P(&rec)) != 0 || std::string(rec.name) != "XDCAM-EX Movie") ++wrong[t];
        if (host->DisposeFile(instance) != 0) ++wrong[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

}  // namespace
