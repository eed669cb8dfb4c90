// Assertion reports and debugger queries.
//
// BreakAfterAssertDialog hands a report to the assertion handler. The default
// handler writes the report to stderr and answers false; a host (or a test)
// installs its own to show, collect or count reports. The handler answers
// true when the caller should break into the debugger, and may set `ignore`
// so that the caller skips its later reports.
#pragma once

#include <functional>

namespace tessel {
namespace debug {

// The texts are borrowed for the handler's call; a handler that keeps them
// copies them.
struct AssertReport {
  const char* condition;
  const char* message;
  const char* file;
  int line;
  const char* function;
  bool offerBreak;  // the caller breaks into a debugger when asked to
};

using AssertHandler = std::function<bool(const AssertReport& report, bool& ignore)>;

// Installs the handler; an empty function restores the default.
void SetAssertHandler(AssertHandler handler);

// Reports through the handler unless `ignore` is already set (then answers
// false at once). Answers the handler's verdict.
bool BreakAfterAssertDialog(bool& ignore, const char* condition, const char* message, const char* file, int line,
                            const char* function, bool offerBreak);

// True when a debugger traces this process. A host or test may override the
// query; an empty function restores the default.
bool IsDebuggerAttached();
void SetDebuggerQuery(std::function<bool()> query);

// Stops in the attached debugger.
void BreakIntoDebugger();

}  // namespace debug
}  // namespace tessel
