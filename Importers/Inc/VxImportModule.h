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
// Handlers answer result codes and never report failure by throwing. An
// exception that escapes one anyway is reported through the assertion
// facility and then continues to the host unchanged.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "ImporterSDK.h"
#include "VxImportModuleReports.h"

template <class Derived>
class VxImportModule {
 public:
  virtual ~VxImportModule() = default;

  virtual void SetStdParms(ImportStdParms* stdParms) { mStdParms = stdParms; }
  ImportStdParms* GetStdParms() const { return mStdParms; }

  static int32_t ImportEntry(int32_t selector, ImportStdParms* stdParms, ImportParam param1,
                             ImportParam param2);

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
  // The function texts the reports name, "VxImportModule<class Ns::Type>::...".
  static std::string FunctionName(const char* operation) {
    return "VxImportModule<" + Importer::ReportTypeName(typeid(Derived)) + ">::" + operation;
  }
  template <class Handler>
  static int32_t CreateOnDemand(ImportStdParms* stdParms, ImportParam record, size_t offset,
                                bool destroyOnFailure, Derived*& reported, Handler handler);
  static Derived* At(ImportParam record, size_t offset) {
    return static_cast<Derived*>(Importer::ReadPointerAt(record, offset));
  }
  static Derived* Self(ImportParam value) { return reinterpret_cast<Derived*>(value); }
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
    Importer::ReportException(
        ignoreReports,
        Importer::FormatCreationException(Importer::ReportTypeName(typeid(Derived)), e.what()),
        FunctionName("CreateImportModuleInstance").c_str(), __LINE__);
    throw;
  }
  return instance;
}

template <class Derived>
template <class Handler>
int32_t VxImportModule<Derived>::CreateOnDemand(ImportStdParms* stdParms, ImportParam record,
                                                size_t offset, bool destroyOnFailure,
                                                Derived*& reported, Handler handler) {
  if (record == 0) return resultNoInstance;  // nowhere to keep an instance
  Derived* instance = At(record, offset);
  reported = instance;
  if (instance) return handler(instance);

  instance = CreateImportModuleInstance(stdParms);
  if (!instance) {
    Importer::WritePointerAt(record, offset, nullptr);
    return resultInstanceFailed;
  }
  reported = instance;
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
int32_t VxImportModule<Derived>::ImportEntry(int32_t selector, ImportStdParms* stdParms,
                                             ImportParam param1, ImportParam param2) {
  static std::atomic<bool> ignoreStandardReports{false};
  static std::atomic<bool> ignoreUnknownReports{false};

  int32_t result = resultUnsupported;
  Derived* reported = nullptr;  // the instance an exception report names
  try {
    if (static_cast<uint32_t>(selector) > selLastSelector) return resultUnsupported;

    switch (selector) {
      case selInit:
        result = Derived::Initialize(stdParms, reinterpret_cast<ImportInitRec*>(param1));
        break;
      case selShutdown:
        result = Derived::Shutdown();
        break;
      case 5:
        reported = At(param2, 92);
        break;
      case selCloseFile:
        reported = Self(param2);
        result = reported ? reported->Close(param1) : resultNoInstance;
        break;
      case selDisposeFile:
        reported = Self(param2);
        if (reported) {
          reported->Close(param1);
          delete reported;
          result = resultSuccess;
        }
        break;
      case selGetAnalysisDetails:
        reported = At(param2, 0);
        result = reported ? reported->GetAnalysisDetails(param1, param2) : resultNoInstance;
        break;
      case 13:
      case 23:
      case 53:
        reported = At(param2, 0);
        result = resultSuccess;
        break;
      case selGetIndexedFormat:
        result = Derived::GetIndexedFormat(stdParms, static_cast<int32_t>(param1),
                                           reinterpret_cast<ImportFormatRec*>(param2));
        break;
      case selQueryHostType:
        reported = At(param2, 0);
        Derived::QueryHostType();
        result = resultSuccess;
        break;
      case selImportAudio:
        reported = At(param2, 20);
        result = reported ? reported->ImportAudio(reinterpret_cast<ImportAudioRec*>(param2))
                          : resultNoInstance;
        break;
      case selGetIndexedPixelFormat: {
        reported = At(param2, 0);
        if (!reported) {
          result = resultNoInstance;
          break;
        }
        const int32_t index = static_cast<int32_t>(param1);
        if (index < 0 || index > 2) {
          result = resultNoMoreEntries;
          break;
        }
        const uint32_t code = index == 0   ? reported->NativePixelFormat()
                              : index == 1 ? PixelFormat_CompressedInfo
                                           : PixelFormat_Compressed;
        std::memcpy(reinterpret_cast<char*>(param2) + offsetof(ImportIndexedPixelFormatRec, pixelFormat),
                    &code, sizeof code);
        result = resultSuccess;
        break;
      }
      case 28:
        result = resultFixedAnswer28;
        break;
      case 29:
      case 30:
        reported = At(param2, 20);
        break;
      case 36:
        result = resultFixedAnswer36;
        break;
      case selGetClipInfo:
        result = CreateOnDemand(stdParms, param2, offsetof(ImportClipInfoRec, instance), false,
                                reported,
                                [&](Derived* m) { return m->GetClipInfo(param1, param2); });
        break;
      case selOpenFile:
        result = CreateOnDemand(stdParms, param2, offsetof(ImportOpenFileRec, instance), true,
                                reported, [&](Derived* m) { return m->Open(param1, param2); });
        break;
      case 40:
      case 48:
        reported = At(param1, 0);
        break;
      case selGetFrameSize: {
        reported = At(param1, 0);
        if (!reported) {
          result = resultNoInstance;
          break;
        }
        const int32_t width = reported->FrameWidth();
        const int32_t height = reported->FrameHeight();
        char* rec = reinterpret_cast<char*>(param1);
        std::memcpy(rec + offsetof(ImportFrameSizeRec, width), &width, sizeof width);
        std::memcpy(rec + offsetof(ImportFrameSizeRec, height), &height, sizeof height);
        result = resultSuccess;
        break;
      }
      case selCreateAsyncImporter:
        reported = At(param1, 0);
        result = reported ? reported->CreateAsyncImporter(param1) : resultNoInstance;
        break;
      case selGetSourceVideo:
        reported = At(param2, 0);
        result = reported ? reported->GetSourceVideo(param1, param2) : resultNoInstance;
        break;
      case 49:
      case 72:
        reported = At(param2, 0);
        break;
      case selCopyOrTrimClip:
        reported = At(param1, 0);
        result = reported ? reported->CopyOrTrimClip(param1) : resultNoInstance;
        break;
      case selGetTimecode:
        reported = At(param2, 0);
        result = reported ? reported->GetTimecode(param1, param2) : resultNoInstance;
        break;
      case selGetSubtypeNames:
        result = Derived::GetSubtypeNames(stdParms, param2);
        break;
      case selGetCreationDate:
        reported = Self(param2);
        result = reported ? reported->GetCreationDate(param1) : resultNoInstance;
        break;
      case 56:
      case 59:
      case 60:
        reported = At(param1, 0);
        result = reported ? resultUnsupported : resultNoInstance;
        break;
      case 58:
      case 61: case 62: case 63: case 64:
      case 67: case 68: case 69: case 70:
      case 73:
      case 74:
        reported = At(param2, 0);
        result = reported ? resultUnsupported : resultNoInstance;
        break;
      default:
        break;
    }
  } catch (const std::exception& e) {
    Importer::ReportException(
        ignoreStandardReports,
        Importer::FormatDispatchException(
            static_cast<uint32_t>(reinterpret_cast<uintptr_t>(reported)), selector, e.what()),
        FunctionName("ImportEntry").c_str(), __LINE__);
    throw;
  } catch (...) {
    Importer::ReportException(
        ignoreUnknownReports,
        Importer::FormatDispatchException(
            static_cast<uint32_t>(reinterpret_cast<uintptr_t>(reported)), selector, nullptr),
        FunctionName("ImportEntry").c_str(), __LINE__);
    throw;
  }
  return result;
}
