// The dispatcher on a stand-in module that records which handler each
// selector reaches and with what.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ImporterSDK.h"
#include "VxImportModule.h"
#include "tessel/Assert.h"

namespace {

// Packed record fields go to the checks by value (no misaligned references).
template <class T>
T Val(T value) {
  return value;
}

struct Call {
  std::string handler;
  void* instance = nullptr;
  ImportParam p1 = 0;
  ImportParam p2 = 0;
};

// Behaviour switches shared by every stand-in module.
struct Script {
  std::vector<Call> calls;
  int live = 0;  // instances alive
  int32_t handlerResult = 1234;
  bool failAllocation = false;
  bool throwInConstructor = false;
  int throwKind = 0;  // 0 none, 1 std::runtime_error, 2 int
  uint32_t nativeFormat = 0x11223344;
  int32_t width = 1920, height = 1080;
  // Runs inside every handler, outside the record keeping; may block.
  std::function<void(const std::string& handler)> inside;
};
Script gScript;
std::mutex gCallsLock;  // handlers may run on several threads

template <int Tag>
class Stand : public VxImportModule<Stand<Tag>> {
 public:
  Stand() {
    if (gScript.throwInConstructor) throw std::runtime_error("no room");
    ++gScript.live;
  }
  ~Stand() override { --gScript.live; }

  static void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return gScript.failAllocation ? nullptr : ::operator new(size, std::nothrow);
  }
  static void operator delete(void* p) noexcept { ::operator delete(p); }
  static void operator delete(void* p, const std::nothrow_t&) noexcept { ::operator delete(p); }

  static int32_t Initialize(ImportStdParms*, ImportInitRec* r) {
    return Note("Initialize", nullptr, (ImportParam)r, 0);
  }
  static int32_t Shutdown() { return Note("Shutdown", nullptr, 0, 0); }
  static int32_t GetIndexedFormat(ImportStdParms*, int32_t i, ImportFormatRec* r) {
    return Note("GetIndexedFormat", nullptr, i, (ImportParam)r);
  }
  static int32_t GetSubtypeNames(ImportStdParms*, ImportParam slot) {
    return Note("GetSubtypeNames", nullptr, 0, slot);
  }
  static void QueryHostType() { Note("QueryHostType", nullptr, 0, 0); }

  int32_t Open(ImportParam a, ImportParam b) { return Note("Open", this, a, b); }
  int32_t Close(ImportParam a) { return Note("Close", this, a, 0); }
  int32_t GetClipInfo(ImportParam a, ImportParam b) { return Note("GetClipInfo", this, a, b); }
  int32_t GetAnalysisDetails(ImportParam a, ImportParam b) { return Note("GetAnalysisDetails", this, a, b); }
  int32_t ImportAudio(ImportAudioRec* r) { return Note("ImportAudio", this, 0, (ImportParam)r); }
  int32_t CreateAsyncImporter(ImportParam a) { return Note("CreateAsyncImporter", this, a, 0); }
  int32_t GetSourceVideo(ImportParam a, ImportParam b) { return Note("GetSourceVideo", this, a, b); }
  int32_t CopyOrTrimClip(ImportParam a) { return Note("CopyOrTrimClip", this, a, 0); }
  int32_t GetTimecode(ImportParam a, ImportParam b) { return Note("GetTimecode", this, a, b); }
  int32_t GetCreationDate(ImportParam a) { return Note("GetCreationDate", this, a, 0); }
  uint32_t NativePixelFormat() const { return gScript.nativeFormat; }
  int32_t FrameWidth() const { return gScript.width; }
  int32_t FrameHeight() const { return gScript.height; }

 private:
  static int32_t Note(const char* name, void* self, ImportParam a, ImportParam b) {
    {
      std::lock_guard<std::mutex> lock(gCallsLock);
      gScript.calls.push_back({name, self, a, b});
    }
    if (gScript.inside) gScript.inside(name);
    if (gScript.throwKind == 1) throw std::runtime_error("handler failed");
    if (gScript.throwKind == 2) throw 7;
    return gScript.handlerResult;
  }
};

using Module = Stand<0>;
int32_t Entry(int32_t sel, ImportParam p1, ImportParam p2, ImportStdParms* sp = nullptr) {
  return Module::ImportEntry(sel, sp, p1, p2);
}

// Records reports sent to the assertion facility.
// The report's texts are borrowed for the call only, so they are copied.
struct CapturedReport {
  std::string condition, file, function;
  bool offerBreak;
};
struct ReportCapture {
  std::vector<CapturedReport> reports;
  std::vector<std::string> messages;
  bool setIgnore = false;
  ReportCapture() {
    tessel::debug::SetAssertHandler([this](const tessel::debug::AssertReport& r, bool& ignore) {
      reports.push_back({r.condition, r.file, r.function, r.offerBreak});
      messages.emplace_back(r.message);
      if (setIgnore) ignore = true;
      return false;
    });
  }
  ~ReportCapture() { tessel::debug::SetAssertHandler({}); }
};

class Dispatcher : public ::testing::Test {
 protected:
  void SetUp() override { gScript = Script{}; }
  void TearDown() override { EXPECT_EQ(gScript.live, 0) << "instances left alive"; }
};

// A record big enough for every place, with `instance` at `offset`.
struct Record {
  alignas(8) unsigned char bytes[256] = {};
  void Put(size_t offset, void* p) { std::memcpy(bytes + offset, &p, sizeof p); }
  void* Get(size_t offset) const {
    void* p;
    std::memcpy(&p, bytes + offset, sizeof p);
    return p;
  }
  ImportParam Param() { return reinterpret_cast<ImportParam>(bytes); }
};

// Where a selector's instance is: param2 itself, or the instance field of
// the SDK record that param1 or param2 points to.
enum class Param {
  Itself2,
  Record1,
  Record2
};
struct Place {
  Param param;
  size_t offset;
};
constexpr Place kParam2Itself{Param::Itself2, 0};
constexpr Place Rec1(size_t offset) { return {Param::Record1, offset}; }
constexpr Place Rec2(size_t offset) { return {Param::Record2, offset}; }
constexpr size_t kFirst = offsetof(ImportInstanceRec, instance);

struct PlaceCase {
  int32_t selector;
  Place place;
  const char* handler;   // reached with the instance; null when none is
  int32_t withInstance;  // result with an instance (kHandler: the handler's)
  int32_t withNone;      // result without one
};
constexpr int32_t kHandler = -99;

// Every selector that reads an instance, from where, and what it answers.
const PlaceCase kPlaceCases[] = {
    {selDeclined5, Rec2(offsetof(ImportInstanceAt92Rec, instance)), nullptr, 3, 3},
    {selCloseFile, kParam2Itself, "Close", kHandler, 5},
    {selGetAnalysisDetails, Rec2(offsetof(ImportAnalysisDetailsRec, instance)), "GetAnalysisDetails", kHandler, 5},
    {selAcknowledged13, Rec2(kFirst), nullptr, 0, 0},
    {selAcknowledged23, Rec2(kFirst), nullptr, 0, 0},
    {selQueryHostType, Rec2(kFirst), "QueryHostType", 0, 0},
    {selImportAudio, Rec2(offsetof(ImportAudioRec, instance)), "ImportAudio", kHandler, 5},
    {selDeclined29, Rec2(offsetof(ImportInstanceAt20Rec, instance)), nullptr, 3, 3},
    {selDeclined30, Rec2(offsetof(ImportInstanceAt20Rec, instance)), nullptr, 3, 3},
    {selDeclined40, Rec1(kFirst), nullptr, 3, 3},
    {selGetFrameSize, Rec1(offsetof(ImportFrameSizeRec, instance)), nullptr, 0, 5},
    {selCreateAsyncImporter, Rec1(kFirst), "CreateAsyncImporter", kHandler, 5},
    {selGetSourceVideo, Rec2(offsetof(SourceFrameRecord, privateData)), "GetSourceVideo", kHandler, 5},
    {selDeclined48, Rec1(kFirst), nullptr, 3, 3},
    {selDeclined49, Rec2(kFirst), nullptr, 3, 3},
    {selCopyOrTrimClip, Rec1(offsetof(ImportCopyOrTrimRec, instance)), "CopyOrTrimClip", kHandler, 5},
    {selGetTimecode, Rec2(offsetof(ImportTimecodeRec, instance)), "GetTimecode", kHandler, 5},
    {selAcknowledged53, Rec2(kFirst), nullptr, 0, 0},
    {selGetCreationDate, kParam2Itself, "GetCreationDate", kHandler, 5},
    {selInstanceCheck56, Rec1(kFirst), nullptr, 3, 5},
    {selInstanceCheck58, Rec2(kFirst), nullptr, 3, 5},
    {selInstanceCheck59, Rec1(kFirst), nullptr, 3, 5},
    {selInstanceCheck60, Rec1(kFirst), nullptr, 3, 5},
    {selInstanceCheck61, Rec2(kFirst), nullptr, 3, 5},
    {selInstanceCheck62, Rec2(kFirst), nullptr, 3, 5},
    {selInstanceCheck63, Rec2(kFirst), nullptr, 3, 5},
    {selInstanceCheck64, Rec2(kFirst), nullptr, 3, 5},
    {selInstanceCheck67, Rec2(kFirst), nullptr, 3, 5},
    {selInstanceCheck68, Rec2(kFirst), nullptr, 3, 5},
    {selInstanceCheck69, Rec2(kFirst), nullptr, 3, 5},
    {selInstanceCheck70, Rec2(kFirst), nullptr, 3, 5},
    {selDeclined72, Rec2(kFirst), nullptr, 3, 3},
    {selInstanceCheck73, Rec2(kFirst), nullptr, 3, 5},
    {selInstanceCheck74, Rec2(kFirst), nullptr, 3, 5},
};

// The selectors' numbers are the host's: a renamed or renumbered selector
// fails here rather than in a host.
TEST(SelectorNumbers, AreTheHostsNumbers) {
  // Laid out by hand: selectors and numbers in rows.
  // clang-format off
  const std::pair<int32_t, int32_t> numbers[] = {
      {selInit, 0},           {selShutdown, 1},        {selDeclined5, 5},       {selCloseFile, 8},
      {selDisposeFile, 9},    {selGetAnalysisDetails, 12}, {selAcknowledged13, 13}, {selGetIndexedFormat, 14},
      {selAcknowledged23, 23}, {selQueryHostType, 24}, {selImportAudio, 25},    {selGetIndexedPixelFormat, 27},
      {selFixedAnswer28, 28}, {selDeclined29, 29},     {selDeclined30, 30},     {selFixedAnswer36, 36},
      {selGetClipInfo, 37},   {selOpenFile, 39},       {selDeclined40, 40},     {selGetFrameSize, 45},
      {selCreateAsyncImporter, 46}, {selGetSourceVideo, 47}, {selDeclined48, 48}, {selDeclined49, 49},
      {selCopyOrTrimClip, 51}, {selGetTimecode, 52},   {selAcknowledged53, 53}, {selGetSubtypeNames, 54},
      {selGetCreationDate, 55}, {selInstanceCheck56, 56}, {selInstanceCheck58, 58}, {selInstanceCheck59, 59},
      {selInstanceCheck60, 60}, {selInstanceCheck61, 61}, {selInstanceCheck64, 64}, {selInstanceCheck67, 67},
      {selInstanceCheck70, 70}, {selDeclined72, 72},   {selInstanceCheck73, 73}, {selInstanceCheck74, 74},
      {selLastSelector, 74}};
  // clang-format on
  for (const auto& [named, number] : numbers) EXPECT_EQ(named, number);
}

TEST_F(Dispatcher, EveryInstancePlaceReachesTheHandlerAndNoneAnswersItsCode) {
  auto* instance = Module::CreateImportModuleInstance(nullptr);
  ASSERT_NE(instance, nullptr);
  for (const PlaceCase& c : kPlaceCases) {
    SCOPED_TRACE("selector " + std::to_string(c.selector));
    for (bool present : {true, false}) {
      void* value = present ? static_cast<void*>(instance) : nullptr;
      Record rec;
      ImportParam p1 = 77, p2 = 88;  // stray values where no record is expected
      switch (c.place.param) {
        case Param::Itself2: p2 = reinterpret_cast<ImportParam>(value); break;
        case Param::Record1:
          rec.Put(c.place.offset, value);
          p1 = rec.Param();
          break;
        case Param::Record2:
          rec.Put(c.place.offset, value);
          p2 = rec.Param();
          break;
      }
      gScript.calls.clear();
      const int32_t result = Entry(c.selector, p1, p2);
      if (present) {
        EXPECT_EQ(result, c.withInstance == kHandler ? gScript.handlerResult : c.withInstance);
        if (c.handler) {
          ASSERT_EQ(gScript.calls.size(), 1u);
          EXPECT_EQ(gScript.calls[0].handler, c.handler);
          if (std::string(c.handler) != "QueryHostType") {
            EXPECT_EQ(gScript.calls[0].instance, instance);
          }
        } else {
          EXPECT_TRUE(gScript.calls.empty());
        }
      } else {
        EXPECT_EQ(result, c.withNone);
        // Without an instance only the host-type query still runs.
        const bool hostQuery = c.handler && std::string(c.handler) == "QueryHostType";
        EXPECT_EQ(gScript.calls.size(), hostQuery ? 1u : 0u);
      }
    }
  }
  // A null record holds no instance either.
  EXPECT_EQ(Entry(selGetSourceVideo, 0, 0), resultNoInstance);
  EXPECT_EQ(Entry(selGetFrameSize, 0, 0), resultNoInstance);
  EXPECT_EQ(Entry(selDisposeFile, 0, reinterpret_cast<ImportParam>(instance)), resultSuccess);
}

TEST_F(Dispatcher, HandlersGetTheirArgumentsUnchanged) {
  Module* instance = Module::CreateImportModuleInstance(nullptr);
  Record rec;
  rec.Put(0, instance);
  Entry(selGetAnalysisDetails, 5, rec.Param());
  Entry(selGetSourceVideo, 6, rec.Param());
  Entry(selGetTimecode, 7, rec.Param());
  Entry(selGetCreationDate, 8, reinterpret_cast<ImportParam>(instance));
  Entry(selCloseFile, 9, reinterpret_cast<ImportParam>(instance));
  Entry(selCreateAsyncImporter, rec.Param(), 0);
  ASSERT_EQ(gScript.calls.size(), 6u);
  EXPECT_EQ(gScript.calls[0].p1, 5);
  EXPECT_EQ(gScript.calls[0].p2, rec.Param());
  EXPECT_EQ(gScript.calls[1].p1, 6);
  EXPECT_EQ(gScript.calls[2].p1, 7);
  EXPECT_EQ(gScript.calls[3].p1, 8);
  EXPECT_EQ(gScript.calls[4].p1, 9);
  EXPECT_EQ(gScript.calls[5].p1, rec.Param());

  ImportInitRec init{};
  Entry(selInit, reinterpret_cast<ImportParam>(&init), 0);
  EXPECT_EQ(gScript.calls.back().handler, "Initialize");
  EXPECT_EQ(gScript.calls.back().p1, reinterpret_cast<ImportParam>(&init));
  // The index travels as a 32-bit signed value.
  Entry(selGetIndexedFormat, static_cast<ImportParam>(0x100000002LL), 0);
  EXPECT_EQ(gScript.calls.back().p1, 2);
  Entry(selDisposeFile, 0, reinterpret_cast<ImportParam>(instance));
}

TEST_F(Dispatcher, FixedAnswersAndDefaults) {
  const std::vector<int32_t> defaults = {2,  3,  4,  6,  7,  10, 11, 15, 16, 17,   18, 19,
                                         20, 21, 22, 26, 31, 32, 33, 34, 35, 38,   41, 42,
                                         43, 44, 50, 57, 65, 66, 71, 75, 76, 1000, -1, INT32_MIN};
  Record rec;  // any record: these selectors look at nothing
  for (int32_t sel : defaults) {
    EXPECT_EQ(Entry(sel, rec.Param(), rec.Param()), resultUnsupported) << sel;
  }
  EXPECT_TRUE(gScript.calls.empty());
  EXPECT_EQ(Entry(selFixedAnswer28, 0, 0), 100);
  EXPECT_EQ(Entry(selFixedAnswer36, 0, 0), 101);
  EXPECT_EQ(Entry(selShutdown, 0, 0), gScript.handlerResult);
  EXPECT_EQ(Entry(selDisposeFile, 0, 0), resultUnsupported);  // no instance: nothing to dispose
}

TEST_F(Dispatcher, PixelFormatsByIndex) {
  Module* instance = Module::CreateImportModuleInstance(nullptr);
  struct {
    int64_t index;
    int32_t result;
    uint32_t written;  // 0: field left alone
  } cases[] = {{0, 0, 0x11223344}, {1, 0, 0x58494D40}, {2, 0, 0x30344D40},
               {3, 301, 0},        {-1, 301, 0},       {0x100000001LL, 0, 0x58494D40}};
  for (const auto& c : cases) {
    ImportIndexedPixelFormatRec rec{instance, 0xDEADBEEF};
    EXPECT_EQ(Entry(selGetIndexedPixelFormat, static_cast<ImportParam>(c.index), reinterpret_cast<ImportParam>(&rec)),
              c.result)
        << c.index;
    EXPECT_EQ(rec.pixelFormat, c.written ? c.written : 0xDEADBEEF) << c.index;
  }
  for (int64_t index : {int64_t{0}, int64_t{1}, int64_t{2}, int64_t{3}}) {
    ImportIndexedPixelFormatRec none{nullptr, 0xDEADBEEF};
    EXPECT_EQ(Entry(selGetIndexedPixelFormat, index, reinterpret_cast<ImportParam>(&none)), resultNoInstance);
    EXPECT_EQ(none.pixelFormat, 0xDEADBEEFu);
  }
  Entry(selDisposeFile, 0, reinterpret_cast<ImportParam>(instance));
}

TEST_F(Dispatcher, FrameSizeCopiesWidthAndHeight) {
  Module* instance = Module::CreateImportModuleInstance(nullptr);
  ImportFrameSizeRec rec;
  std::memset(&rec, 0xAB, sizeof rec);
  rec.instance = instance;
  EXPECT_EQ(Entry(selGetFrameSize, reinterpret_cast<ImportParam>(&rec), 0), resultSuccess);
  EXPECT_EQ(rec.width, 1920);
  EXPECT_EQ(rec.height, 1080);
  for (unsigned char b : rec.reserved8) EXPECT_EQ(b, 0xAB);
  Entry(selDisposeFile, 0, reinterpret_cast<ImportParam>(instance));
}

TEST_F(Dispatcher, OpenCreatesOnDemandAndAFailedFirstOpenLeavesNoInstance) {
  ImportOpenFileRec rec{};
  gScript.handlerResult = resultFileRejected;
  EXPECT_EQ(Entry(selOpenFile, 0, reinterpret_cast<ImportParam>(&rec)), resultFileRejected);
  EXPECT_EQ(Val(rec.instance), nullptr);
  EXPECT_EQ(gScript.live, 0);
  ASSERT_EQ(gScript.calls.size(), 1u);
  EXPECT_EQ(gScript.calls[0].handler, "Open");

  gScript.handlerResult = resultSuccess;
  EXPECT_EQ(Entry(selOpenFile, 0, reinterpret_cast<ImportParam>(&rec)), resultSuccess);
  void* kept = rec.instance;
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(gScript.live, 1);

  // With an instance already there, a failure keeps it.
  gScript.handlerResult = resultDecoderUnavailable;
  EXPECT_EQ(Entry(selOpenFile, 0, reinterpret_cast<ImportParam>(&rec)), resultDecoderUnavailable);
  EXPECT_EQ(Val(rec.instance), kept);
  EXPECT_EQ(gScript.calls.back().instance, kept);

  EXPECT_EQ(Entry(selDisposeFile, 0, reinterpret_cast<ImportParam>(kept)), resultSuccess);
  EXPECT_EQ(gScript.calls.back().handler, "Close");
  EXPECT_EQ(gScript.live, 0);
}

TEST_F(Dispatcher, ClipInfoKeepsTheNewInstanceEvenWhenTheHandlerFails) {
  ImportClipInfoRec rec{};
  gScript.handlerResult = resultUnsupported;
  EXPECT_EQ(Entry(selGetClipInfo, 0, reinterpret_cast<ImportParam>(&rec)), resultUnsupported);
  ASSERT_NE(Val(rec.instance), nullptr);
  EXPECT_EQ(gScript.calls.back().instance, Val(rec.instance));
  EXPECT_EQ(gScript.live, 1);
  Entry(selDisposeFile, 0, reinterpret_cast<ImportParam>(rec.instance));
}

TEST_F(Dispatcher, CreationThatGivesNoInstanceAnswers99) {
  gScript.failAllocation = true;
  ImportOpenFileRec open{};
  open.instance = reinterpret_cast<void*>(0);
  EXPECT_EQ(Entry(selOpenFile, 0, reinterpret_cast<ImportParam>(&open)), resultInstanceFailed);
  EXPECT_EQ(Val(open.instance), nullptr);
  ImportClipInfoRec info{};
  EXPECT_EQ(Entry(selGetClipInfo, 0, reinterpret_cast<ImportParam>(&info)), resultInstanceFailed);
  EXPECT_EQ(Val(info.instance), nullptr);
  EXPECT_TRUE(gScript.calls.empty());
  // No record: nowhere to keep an instance, so none is made.
  gScript.failAllocation = false;
  EXPECT_EQ(Entry(selOpenFile, 0, 0), resultNoInstance);
  EXPECT_EQ(gScript.live, 0);
}

TEST_F(Dispatcher, ExceptionsAreReportedOnceAndReachTheCaller) {
  ReportCapture capture;
  Module* instance = Module::CreateImportModuleInstance(nullptr);
  char id[16];
  std::snprintf(id, sizeof id, "%x", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(instance)));
  ImportInstanceRec rec{instance};

  gScript.throwKind = 1;
  EXPECT_THROW(Entry(selGetSourceVideo, 0, reinterpret_cast<ImportParam>(&rec)), std::runtime_error);
  gScript.throwKind = 2;
  try {
    Entry(selGetTimecode, 0, reinterpret_cast<ImportParam>(&rec));
    ADD_FAILURE() << "no exception";
  } catch (int v) {
    EXPECT_EQ(v, 7);
  }
  gScript.throwKind = 1;
  EXPECT_THROW(Entry(selShutdown, 0, 0), std::runtime_error);  // no instance: identity 0

  ASSERT_EQ(capture.messages.size(), 3u);
  EXPECT_EQ(capture.messages[0], std::string("plugin.VxImportModule  importmod:0x") + id +
                                     " Threw an EXCEPTION during  selector:47. what() returned handler failed\r\n");
  EXPECT_EQ(capture.messages[1], std::string("plugin.VxImportModule  importmod:0x") + id +
                                     " Threw an unknown EXCEPTION during  selector:52\r\n");
  EXPECT_EQ(capture.messages[2],
            "plugin.VxImportModule  importmod:0x0 Threw an EXCEPTION during  selector:1. what() returned handler "
            "failed\r\n");
  const auto& r = capture.reports[0];
  EXPECT_EQ(r.condition, "false");
  EXPECT_EQ(r.file, "Importers/Inc/VxImportModule");
  EXPECT_TRUE(r.offerBreak);
  EXPECT_EQ(r.function, "VxImportModule<class (anonymous namespace)::Stand<0>>::ImportEntry");

  gScript.throwKind = 0;
  Entry(selDisposeFile, 0, reinterpret_cast<ImportParam>(instance));
}

TEST_F(Dispatcher, AThrowingFirstOpenLeavesNoInstance) {
  ReportCapture capture;
  gScript.throwKind = 1;
  ImportOpenFileRec rec{};
  EXPECT_THROW(Entry(selOpenFile, 0, reinterpret_cast<ImportParam>(&rec)), std::runtime_error);
  EXPECT_EQ(Val(rec.instance), nullptr);
  EXPECT_EQ(gScript.live, 0);
  ASSERT_EQ(capture.messages.size(), 1u);
  EXPECT_NE(capture.messages[0].find("selector:39. what() returned handler failed"), std::string::npos);
}

TEST_F(Dispatcher, CreationExceptionIsReportedByCreationAndByTheDispatcher) {
  ReportCapture capture;
  gScript.throwInConstructor = true;
  ImportOpenFileRec rec{};
  EXPECT_THROW(Entry(selOpenFile, 0, reinterpret_cast<ImportParam>(&rec)), std::runtime_error);
  EXPECT_EQ(Val(rec.instance), nullptr);
  ASSERT_EQ(capture.messages.size(), 2u);
  EXPECT_EQ(capture.messages[0],
            "<plugin.VxImportModule> An exception occured creating ImportModule class (anonymous "
            "namespace)::Stand<0> what() returned no room\r\n");
  EXPECT_EQ(capture.reports[0].function,
            "VxImportModule<class (anonymous namespace)::Stand<0>>::CreateImportModuleInstance");
  EXPECT_EQ(
      capture.messages[1],
      "plugin.VxImportModule  importmod:0x0 Threw an EXCEPTION during  selector:39. what() returned no room\r\n");
}

// Each report kind has its own process-wide ignore flag; a module type of its
// own keeps these flags away from the other tests.
using IgnoringModule = Stand<1>;

TEST_F(Dispatcher, IgnoreFlagsSkipReportsPerKindButNotTheException) {
  ReportCapture capture;
  capture.setIgnore = true;  // the facility's "ignore from now on"
  gScript.throwKind = 1;
  EXPECT_THROW(IgnoringModule::ImportEntry(selShutdown, nullptr, 0, 0), std::runtime_error);
  EXPECT_THROW(IgnoringModule::ImportEntry(selShutdown, nullptr, 0, 0), std::runtime_error);
  EXPECT_EQ(capture.messages.size(), 1u);
  gScript.throwKind = 2;
  EXPECT_THROW(IgnoringModule::ImportEntry(selShutdown, nullptr, 0, 0), int);
  EXPECT_THROW(IgnoringModule::ImportEntry(selShutdown, nullptr, 0, 0), int);
  ASSERT_EQ(capture.messages.size(), 2u);
  EXPECT_NE(capture.messages[1].find("unknown EXCEPTION"), std::string::npos);
}

TEST_F(Dispatcher, BreaksIntoTheDebuggerOnlyWhenAskedAndAttached) {
  // Asked but no debugger: the exception just continues.
  tessel::debug::SetAssertHandler([](const tessel::debug::AssertReport&, bool&) { return true; });
  tessel::debug::SetDebuggerQuery([] { return false; });
  gScript.throwKind = 1;
  EXPECT_THROW(Entry(selShutdown, 0, 0), std::runtime_error);
  tessel::debug::SetDebuggerQuery({});
  tessel::debug::SetAssertHandler({});
}

// Two calls on one instance from two threads: the first one's handler waits
// inside for a while; answers whether the second one's handler entered
// meanwhile. A lock that should hold the second off then has every chance
// to show that it does not.
bool RanTogether(const std::function<void()>& first, const std::string& firstHandler,
                 const std::function<void()>& second, const std::string& secondHandler) {
  std::mutex m;
  std::condition_variable changed;
  bool firstInside = false, secondInside = false, together = false;
  gScript.inside = [&](const std::string& handler) {
    std::unique_lock<std::mutex> lock(m);
    if (handler == firstHandler && !firstInside) {
      firstInside = true;
      changed.notify_all();
      together = changed.wait_for(lock, std::chrono::milliseconds(300), [&] { return secondInside; });
    } else if (handler == secondHandler) {
      secondInside = true;
      changed.notify_all();
    }
  };
  std::thread one(first);
  {
    std::unique_lock<std::mutex> lock(m);
    changed.wait(lock, [&] { return firstInside; });
  }
  std::thread two(second);
  one.join();
  two.join();
  gScript.inside = nullptr;
  return together;
}

TEST_F(Dispatcher, RequestsShareTheInstanceAndOpenClosePropertiesHaveItAlone) {
  Module* instance = Module::CreateImportModuleInstance(nullptr);
  const auto self = reinterpret_cast<ImportParam>(instance);
  ImportInstanceRec first{instance};
  ImportAudioRec audio{};
  audio.instance = instance;
  ImportOpenFileRec open{};
  open.instance = instance;
  ImportClipInfoRec info{};
  info.instance = instance;
  struct Request {
    const char* handler;
    std::function<void()> send;
  };
  const Request video{"GetSourceVideo", [&] { Entry(selGetSourceVideo, 0, reinterpret_cast<ImportParam>(&first)); }};
  const Request reads[] = {
      {"ImportAudio", [&] { Entry(selImportAudio, 0, reinterpret_cast<ImportParam>(&audio)); }},
      {"GetTimecode", [&] { Entry(selGetTimecode, 0, reinterpret_cast<ImportParam>(&first)); }},
      {"GetAnalysisDetails", [&] { Entry(selGetAnalysisDetails, 0, reinterpret_cast<ImportParam>(&first)); }},
      {"GetCreationDate", [&] { Entry(selGetCreationDate, 0, self); }},
      {"CopyOrTrimClip", [&] { Entry(selCopyOrTrimClip, reinterpret_cast<ImportParam>(&first), 0); }},
  };
  const Request changes[] = {
      {"Close", [&] { Entry(selCloseFile, 0, self); }},
      {"Open", [&] { Entry(selOpenFile, 0, reinterpret_cast<ImportParam>(&open)); }},
      {"GetClipInfo", [&] { Entry(selGetClipInfo, 0, reinterpret_cast<ImportParam>(&info)); }},
  };
  for (const Request& r : reads) {
    EXPECT_TRUE(RanTogether(video.send, video.handler, r.send, r.handler)) << r.handler;
  }
  for (const Request& c : changes) {
    EXPECT_FALSE(RanTogether(video.send, video.handler, c.send, c.handler)) << c.handler << " after a frame";
    EXPECT_FALSE(RanTogether(c.send, c.handler, video.send, video.handler)) << "a frame after " << c.handler;
    EXPECT_FALSE(RanTogether(c.send, c.handler, changes[0].send, changes[0].handler)) << "close after " << c.handler;
  }
  // Another instance is not held up by this one's close.
  Module* other = Module::CreateImportModuleInstance(nullptr);
  ImportInstanceRec otherFirst{other};
  EXPECT_TRUE(RanTogether(
      changes[0].send, "Close", [&] { Entry(selGetSourceVideo, 0, reinterpret_cast<ImportParam>(&otherFirst)); },
      "GetSourceVideo"));
  Entry(selDisposeFile, 0, reinterpret_cast<ImportParam>(other));
  Entry(selDisposeFile, 0, self);
}

}  // namespace
