#include "tessel/Contract.h"

#include "tessel/Assert.h"
#include "tessel/Localizer.h"

namespace tessel {
namespace error {

void RaiseInputContractViolation(const char* condition, const char* file, int line, const char* function) {
  const std::string text = config::Localizer::Get().GetLocalizedUTF8(kInputContractViolationKey);
#ifndef NDEBUG
  static bool ignore = false;
  if (debug::BreakAfterAssertDialog(ignore, condition, text.c_str(), file, line, function, true) &&
      debug::IsDebuggerAttached()) {
    debug::BreakIntoDebugger();
  }
#else
  (void)condition;
  (void)file;
  (void)line;
  (void)function;
#endif
  throw ContractViolation(text);
}

}  // namespace error
}  // namespace tessel
