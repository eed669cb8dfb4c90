#include "Host/ErrorLog.h"
#include "Host/SuiteRegistry.h"
#include "Host/VideoSuites.h"
#include "tessel/String.h"

namespace Host {
namespace {

int32_t ReportStreamError(int32_t kind, const char16_t* text, const char16_t* displayPath) {
  if (!text) return FpixErrorArgument;
  ErrorLog::Instance().Add({kind, text, displayPath ? std::u16string(displayPath) : std::u16string()});
  return FpixSuccess;
}

int32_t ReportStreamErrorUTF8(int32_t kind, const char* text, const char* displayPath) {
  if (!text) return FpixErrorArgument;
  ErrorLog::Instance().Add({kind, tessel::utility::UTF8to16(text),
                            displayPath ? tessel::utility::UTF8to16(displayPath) : std::u16string()});
  return FpixSuccess;
}

const ErrorSuite3 kSuite = {ReportStreamError, ReportStreamErrorUTF8};
const SuiteRegistration kRegistration(kErrorSuiteName, kErrorSuiteVersion, &kSuite);

}  // namespace

const ErrorSuite3* GetErrorSuite() { return &kSuite; }

}  // namespace Host
