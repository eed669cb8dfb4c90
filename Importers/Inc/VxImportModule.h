// VxImportModule: the per-file import module instance and the dispatcher
// that routes every selector of the entry point to it.
//
// A plug-in derives its instance class from VxImportModule<Derived> and
// forwards its exported entry point to VxImportModule<Derived>::ImportEntry.
// Derived supplies:
//
//   module-wide (static):
//     int32_t Initialize(ImportStdParms*, ImportInitRec*);            // 0
//     int32_t Shutdown();                                              // 1
//     int32_t GetIndexedFormat(ImportStdParms*, int32_t, ImportFormatRec*);  // 14
//     int32_t GetSubtypeNames(ImportStdParms*, ImportParam slot);      // 54
//     void QueryHostType();                                            // 24
//   per file (members):
//     int32_t Open(ImportParam p1, ImportParam p2);                    // 39
//     int32_t Close(ImportParam p1);                                   // 8, 9
//     int32_t GetClipInfo(ImportParam p1, ImportParam p2);             // 37
//     int32_t GetAnalysisDetails(ImportParam p1, ImportParam p2);      // 12
//     int32_t ImportAudio(ImportAudioRec*);                            // 25
//     int32_t CreateAsyncImporter(ImportParam p1);                     // 46
//     int32_t GetSourceVideo(ImportParam p1, ImportParam p2);          // 47
//     int32_t CopyOrTrimClip(ImportParam p1);                          // 51
//     int32_t GetTimecode(ImportParam p1, ImportParam p2);             // 52
//     int32_t GetCreationDate(ImportParam p1);                         // 55
//     uint32_t NativePixelFormat() const;                              // 27
//     int32_t FrameWidth() const; int32_t FrameHeight() const;         // 45
//
// The dispatcher is one table, kRoutes: for each selector, where the host
// keeps the instance (the field of an ImporterSDK.h record, by offsetof), how
// the call holds the instance's lock, what it answers without an instance and
// what it runs. Open, close, disposal and clip properties hold the lock alone;
// the requests that only read the instance's setup hold it shared and may run
// together; the selectors without a handler do not touch it.
//
// Handlers answer result codes and never report failure by throwing. An
// exception that escapes one anyway is reported through the assertion
// facility and then continues to the host unchanged.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <string>

#include "ImporterSDK.h"
#include "InstanceLock.h"
#include "VxImportModuleReports.h"

namespace Importer {

// Where a selector finds the file's instance.
enum class InstanceWhere : uint8_t {
  kNowhere,         // the selector has none
  kParam2,          // param2 is the instance itself
  kRecordAtParam1,  // a field of the record param1 points to
  kRecordAtParam2,  // a field of the record param2 points to
};

struct InstancePlace {
  InstanceWhere where;
  size_t offset;  // of the instance field in the record
};

inline constexpr InstancePlace kNoInstance{InstanceWhere::kNowhere, 0};
inline constexpr InstancePlace kInstanceIsParam2{InstanceWhere::kParam2, 0};
// The instance field at `offset` of the record at param1 or param2.
struct AtParam1 : InstancePlace {
  constexpr explicit AtParam1(size_t offset) : InstancePlace{InstanceWhere::kRecordAtParam1, offset} {}
};
struct AtParam2 : InstancePlace {
  constexpr explicit AtParam2(size_t offset) : InstancePlace{InstanceWhere::kRecordAtParam2, offset} {}
};

// How a call holds the instance's lock while it runs.
enum class InstanceAccess : uint8_t {
  kUntouched,  // the instance is only looked for
  kShared,     // reads the instance's setup; runs beside other shared calls
  kExclusive,  // changes it; runs alone
};

// The answer of a route that runs whether or not an instance is there.
inline constexpr int32_t kRunsWithoutInstance = INT32_MIN;

}  // namespace Importer

template <class Derived>
class VxImportModule {
 public:
  virtual ~VxImportModule() = default;

  virtual void SetStdParms(ImportStdParms* stdParms) { mStdParms = stdParms; }
  ImportStdParms* GetStdParms() const { return mStdParms; }

  static int32_t ImportEntry(int32_t selector, ImportStdParms* stdParms, ImportParam param1, ImportParam param2);

  // A new instance with its standard parameters set, or null when there is
  // no memory. A standard exception from construction is reported and
  // rethrown.
  static Derived* CreateImportModuleInstance(ImportStdParms* stdParms);

 protected:
  VxImportModule() = default;
  VxImportModule(const VxImportModule&) = delete;
  VxImportModule& operator=(const VxImportModule&) = delete;

  ImportStdParms* mStdParms = nullptr;

 private:
  struct Route;

  // One call on its way through the table.
  struct Call {
    const Route& route;
    ImportStdParms* stdParms;
    ImportParam param1;
    ImportParam param2;
    Derived* instance;     // found at the route's place, or made on demand; null when none
    bool destroy = false;  // disposal: destroy the instance once its lock is released
  };

  struct Route {
    int32_t selector;
    Importer::InstancePlace place;
    Importer::InstanceAccess access;
    int32_t withoutInstance;  // the answer when the place holds none, or kRunsWithoutInstance
    int32_t (*run)(Call&);
  };

  // --- What the routes run. ---
  template <int32_t kAnswer>
  static int32_t Answer(Call&) {
    return kAnswer;
  }
  static int32_t Initialize(Call& c) {
    return Derived::Initialize(c.stdParms, reinterpret_cast<ImportInitRec*>(c.param1));
  }
  static int32_t Shutdown(Call&) { return Derived::Shutdown(); }
  static int32_t GetIndexedFormat(Call& c) {
    return Derived::GetIndexedFormat(c.stdParms, static_cast<int32_t>(c.param1),
                                     reinterpret_cast<ImportFormatRec*>(c.param2));
  }
  static int32_t GetSubtypeNames(Call& c) { return Derived::GetSubtypeNames(c.stdParms, c.param2); }
  static int32_t QueryHostType(Call&) {
    Derived::QueryHostType();
    return resultSuccess;
  }
  static int32_t Close(Call& c) { return c.instance->Close(c.param1); }
  static int32_t Dispose(Call& c) {
    c.instance->Close(c.param1);
    c.destroy = true;
    return resultSuccess;
  }
  static int32_t Open(Call& c) {
    return CreateOnDemand(c, true, [&](Derived* m) { return m->Open(c.param1, c.param2); });
  }
  static int32_t GetClipInfo(Call& c) {
    return CreateOnDemand(c, false, [&](Derived* m) { return m->GetClipInfo(c.param1, c.param2); });
  }
  static int32_t GetAnalysisDetails(Call& c) { return c.instance->GetAnalysisDetails(c.param1, c.param2); }
  static int32_t ImportAudio(Call& c) { return c.instance->ImportAudio(reinterpret_cast<ImportAudioRec*>(c.param2)); }
  static int32_t GetIndexedPixelFormat(Call& c) {
    const int32_t index = static_cast<int32_t>(c.param1);
    if (index < 0 || index > 2) return resultNoMoreEntries;
    const uint32_t code = index == 0   ? c.instance->NativePixelFormat()
                          : index == 1 ? PixelFormat_CompressedInfo
                                       : PixelFormat_Compressed;
    std::memcpy(reinterpret_cast<char*>(c.param2) + offsetof(ImportIndexedPixelFormatRec, pixelFormat), &code,
                sizeof code);
    return resultSuccess;
  }
  static int32_t GetFrameSize(Call& c) {
    const int32_t width = c.instance->FrameWidth();
    const int32_t height = c.instance->FrameHeight();
    char* record = reinterpret_cast<char*>(c.param1);
    std::memcpy(record + offsetof(ImportFrameSizeRec, width), &width, sizeof width);
    std::memcpy(record + offsetof(ImportFrameSizeRec, height), &height, sizeof height);
    return resultSuccess;
  }
  static int32_t CreateAsyncImporter(Call& c) { return c.instance->CreateAsyncImporter(c.param1); }
  static int32_t GetSourceVideo(Call& c) { return c.instance->GetSourceVideo(c.param1, c.param2); }
  static int32_t CopyOrTrimClip(Call& c) { return c.instance->CopyOrTrimClip(c.param1); }
  static int32_t GetTimecode(Call& c) { return c.instance->GetTimecode(c.param1, c.param2); }
  static int32_t GetCreationDate(Call& c) { return c.instance->GetCreationDate(c.param1); }

  // Selectors 37 and 39 make the instance when the host has none yet; a new
  // instance is stored in the record, unless destroyOnFailure and the handler
  // failed.
  template <class Handler>
  static int32_t CreateOnDemand(Call& call, bool destroyOnFailure, Handler handler);

  // The dispatcher. Selectors missing here answer resultUnsupported.
  static constexpr auto kNone = Importer::kNoInstance;
  static constexpr auto kItself = Importer::kInstanceIsParam2;
  static constexpr auto kUntouched = Importer::InstanceAccess::kUntouched;
  static constexpr auto kShared = Importer::InstanceAccess::kShared;
  static constexpr auto kExclusive = Importer::InstanceAccess::kExclusive;
  static constexpr auto kAlways = Importer::kRunsWithoutInstance;
  static constexpr size_t kFirst = offsetof(ImportInstanceRec, instance);
  using AtParam1 = Importer::AtParam1;
  using AtParam2 = Importer::AtParam2;

  // Laid out by hand: the table is laid out in columns.
  // clang-format off
  static constexpr Route kRoutes[] = {
      // selector                  instance                                                   lock        no instance        runs
      {selInit,                  kNone,                                                     kUntouched, kAlways,           &Initialize},
      {selShutdown,              kNone,                                                     kUntouched, kAlways,           &Shutdown},
      {selGetIndexedFormat,      kNone,                                                     kUntouched, kAlways,           &GetIndexedFormat},
      {selGetSubtypeNames,       kNone,                                                     kUntouched, kAlways,           &GetSubtypeNames},
      {selFixedAnswer28,         kNone,                                                     kUntouched, kAlways,           &Answer<resultFixedAnswer28>},
      {selFixedAnswer36,         kNone,                                                     kUntouched, kAlways,           &Answer<resultFixedAnswer36>},
      {selQueryHostType,         AtParam2(kFirst),                                          kUntouched, kAlways,           &QueryHostType},

      {selOpenFile,              AtParam2(offsetof(ImportOpenFileRec, instance)),           kExclusive, kAlways,           &Open},
      {selGetClipInfo,           AtParam2(offsetof(ImportClipInfoRec, instance)),           kExclusive, kAlways,           &GetClipInfo},
      {selCloseFile,             kItself,                                                   kExclusive, resultNoInstance,  &Close},
      {selDisposeFile,           kItself,                                                   kExclusive, resultUnsupported, &Dispose},

      {selGetSourceVideo,        AtParam2(offsetof(SourceFrameRecord, privateData)),        kShared,    resultNoInstance,  &GetSourceVideo},
      {selImportAudio,           AtParam2(offsetof(ImportAudioRec, instance)),              kShared,    resultNoInstance,  &ImportAudio},
      {selGetTimecode,           AtParam2(offsetof(ImportTimecodeRec, instance)),           kShared,    resultNoInstance,  &GetTimecode},
      {selGetAnalysisDetails,    AtParam2(offsetof(ImportAnalysisDetailsRec, instance)),    kShared,    resultNoInstance,  &GetAnalysisDetails},
      {selGetCreationDate,       kItself,                                                   kShared,    resultNoInstance,  &GetCreationDate},
      {selGetIndexedPixelFormat, AtParam2(offsetof(ImportIndexedPixelFormatRec, instance)), kShared,    resultNoInstance,  &GetIndexedPixelFormat},
      {selGetFrameSize,          AtParam1(offsetof(ImportFrameSizeRec, instance)),          kShared,    resultNoInstance,  &GetFrameSize},
      {selCreateAsyncImporter,   AtParam1(offsetof(ImportCreateAsyncRec, instance)),        kShared,    resultNoInstance,  &CreateAsyncImporter},
      {selCopyOrTrimClip,        AtParam1(offsetof(ImportCopyOrTrimRec, instance)),         kShared,    resultNoInstance,  &CopyOrTrimClip},

      {selAcknowledged13,        AtParam2(kFirst),                                          kUntouched, resultSuccess,     &Answer<resultSuccess>},
      {selAcknowledged23,        AtParam2(kFirst),                                          kUntouched, resultSuccess,     &Answer<resultSuccess>},
      {selAcknowledged53,        AtParam2(kFirst),                                          kUntouched, resultSuccess,     &Answer<resultSuccess>},
      {selDeclined5,             AtParam2(offsetof(ImportInstanceAt92Rec, instance)),       kUntouched, resultUnsupported, &Answer<resultUnsupported>},
      {selDeclined29,            AtParam2(offsetof(ImportInstanceAt20Rec, instance)),       kUntouched, resultUnsupported, &Answer<resultUnsupported>},
      {selDeclined30,            AtParam2(offsetof(ImportInstanceAt20Rec, instance)),       kUntouched, resultUnsupported, &Answer<resultUnsupported>},
      {selDeclined40,            AtParam1(kFirst),                                          kUntouched, resultUnsupported, &Answer<resultUnsupported>},
      {selDeclined48,            AtParam1(kFirst),                                          kUntouched, resultUnsupported, &Answer<resultUnsupported>},
      {selDeclined49,            AtParam2(kFirst),                                          kUntouched, resultUnsupported, &Answer<resultUnsupported>},
      {selDeclined72,            AtParam2(kFirst),                                          kUntouched, resultUnsupported, &Answer<resultUnsupported>},
      {selInstanceCheck56,       AtParam1(kFirst),                                          kUntouched, resultNoInstance,  &Answer<resultUnsupported>},
      {selInstanceCheck59,       AtParam1(kFirst),                                          kUntouched, resultNoInstance,  &Answer<resultUnsupported>},
      {selInstanceCheck60,       AtParam1(kFirst),                                          kUntouched, resultNoInstance,  &Answer<resultUnsupported>},
      {selInstanceCheck58,       AtParam2(kFirst),                                          kUntouched, resultNoInstance,  &Answer<resultUnsupported>},
      {selInstanceCheck61,       AtParam2(kFirst),                                          kUntouched, resultNoInstance,  &Answer<resultUnsupported>},
      {selInstanceCheck62,       AtParam2(kFirst),                                          kUntouched, resultNoInstance,  &Answer<resultUnsupported>},
      {selInstanceCheck63,       AtParam2(kFirst),                                          kUntouched, resultNoInstance,  &Answer<resultUnsupported>},
      {selInstanceCheck64,       AtParam2(kFirst),                                          kUntouched, resultNoInstance,  &Answer<resultUnsupported>},
      {selInstanceCheck67,       AtParam2(kFirst),                                          kUntouched, resultNoInstance,  &Answer<resultUnsupported>},
      {selInstanceCheck68,       AtParam2(kFirst),                                          kUntouched, resultNoInstance,  &Answer<resultUnsupported>},
      {selInstanceCheck69,       AtParam2(kFirst),                                          kUntouched, resultNoInstance,  &Answer<resultUnsupported>},
      {selInstanceCheck70,       AtParam2(kFirst),                                          kUntouched, resultNoInstance,  &Answer<resultUnsupported>},
      {selInstanceCheck73,       AtParam2(kFirst),                                          kUntouched, resultNoInstance,  &Answer<resultUnsupported>},
      {selInstanceCheck74,       AtParam2(kFirst),                                          kUntouched, resultNoInstance,  &Answer<resultUnsupported>},
  };
  // clang-format on

  // Row + 1 of each selector's route, 0 for none; a selector listed twice,
  // or outside 0 to selLastSelector, does not compile.
  static constexpr auto kRouteOfSelector = [] {
    std::array<uint8_t, selLastSelector + 1> rows{};
    for (size_t i = 0; i < std::size(kRoutes); ++i) {
      const int32_t selector = kRoutes[i].selector;
      if (selector < 0 || selector > selLastSelector || rows[size_t(selector)] != 0) throw "bad route table";
      rows[size_t(selector)] = uint8_t(i + 1);
    }
    return rows;
  }();

  static Derived* FindInstance(const Importer::InstancePlace& place, ImportParam param1, ImportParam param2) {
    switch (place.where) {
      case Importer::InstanceWhere::kParam2: return reinterpret_cast<Derived*>(param2);
      case Importer::InstanceWhere::kRecordAtParam1:
        return static_cast<Derived*>(Importer::ReadPointerAt(param1, place.offset));
      case Importer::InstanceWhere::kRecordAtParam2:
        return static_cast<Derived*>(Importer::ReadPointerAt(param2, place.offset));
      case Importer::InstanceWhere::kNowhere: break;
    }
    return nullptr;
  }

  // Runs the route under the instance's lock as the route asks.
  static int32_t RunLocked(Call& call) {
    VxImportModule* locked = call.instance;
    if (!locked || call.route.access == Importer::InstanceAccess::kUntouched) return call.route.run(call);
    if (call.route.access == Importer::InstanceAccess::kShared) {
      std::shared_lock<Importer::InstanceLock> hold(locked->mLock);
      return call.route.run(call);
    }
    std::unique_lock<Importer::InstanceLock> hold(locked->mLock);
    return call.route.run(call);
  }

  // The function texts the reports name, "VxImportModule<class Ns::Type>::...".
  static std::string FunctionName(const char* operation) {
    return "VxImportModule<" + Importer::ReportTypeName(typeid(Derived)) + ">::" + operation;
  }

  Importer::InstanceLock mLock;
};

template <class Derived>
Derived* VxImportModule<Derived>::CreateImportModuleInstance(ImportStdParms* stdParms) {
  static std::atomic<bool> ignoreReports{false};
  Derived* instance = nullptr;
  try {
    instance = new (std::nothrow) Derived();
    if (instance) instance->SetStdParms(stdParms);
  } catch (const std::exception& e) {
    delete instance;
    Importer::ReportException(ignoreReports,
                              Importer::FormatCreationException(Importer::ReportTypeName(typeid(Derived)), e.what()),
                              FunctionName("CreateImportModuleInstance").c_str(), __LINE__);
    throw;
  }
  return instance;
}

template <class Derived>
template <class Handler>
int32_t VxImportModule<Derived>::CreateOnDemand(Call& call, bool destroyOnFailure, Handler handler) {
  const ImportParam record = call.param2;
  const size_t offset = call.route.place.offset;
  if (record == 0) return resultNoInstance;  // nowhere to keep an instance
  // Already there: the dispatcher holds its lock.
  if (call.instance) return handler(call.instance);

  // A new instance is this call's alone until it is stored.
  Derived* instance = CreateImportModuleInstance(call.stdParms);
  if (!instance) {
    Importer::WritePointerAt(record, offset, nullptr);
    return resultInstanceFailed;
  }
  call.instance = instance;
  int32_t result;
  try {
    result = handler(instance);
  } catch (...) {
    // The host never learns of an instance whose first call threw: a new
    // instance the failure policy would keep is stored, any other destroyed.
    if (destroyOnFailure) {
      delete instance;
      instance = nullptr;
    }
    Importer::WritePointerAt(record, offset, instance);
    throw;
  }
  if (destroyOnFailure && result != resultSuccess) {
    delete instance;
    instance = nullptr;
  }
  Importer::WritePointerAt(record, offset, instance);
  return result;
}

template <class Derived>
int32_t VxImportModule<Derived>::ImportEntry(int32_t selector, ImportStdParms* stdParms, ImportParam param1,
                                             ImportParam param2) {
  static std::atomic<bool> ignoreStandardReports{false};
  static std::atomic<bool> ignoreUnknownReports{false};

  if (static_cast<uint32_t>(selector) > selLastSelector) return resultUnsupported;
  const uint8_t row = kRouteOfSelector[size_t(selector)];
  if (row == 0) return resultUnsupported;
  const Route& route = kRoutes[row - 1];

  // The call's instance is the one an exception report names.
  Call call{route, stdParms, param1, param2, FindInstance(route.place, param1, param2)};
  try {
    if (!call.instance && route.withoutInstance != Importer::kRunsWithoutInstance) return route.withoutInstance;
    const int32_t result = RunLocked(call);
    // Destroyed once its lock is released (a host that still sends calls for
    // an instance it disposes of breaks the contract).
    if (call.destroy) delete call.instance;
    return result;
  } catch (const std::exception& e) {
    Importer::ReportException(
        ignoreStandardReports,
        Importer::FormatDispatchException(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(call.instance)), selector,
                                          e.what()),
        FunctionName("ImportEntry").c_str(), __LINE__);
    throw;
  } catch (...) {
    Importer::ReportException(
        ignoreUnknownReports,
        Importer::FormatDispatchException(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(call.instance)), selector,
                                          nullptr),
        FunctionName("ImportEntry").c_str(), __LINE__);
    throw;
  }
}
