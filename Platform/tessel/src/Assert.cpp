#include "tessel/Assert.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace tessel {
namespace debug {
namespace {

struct AssertState {
  std::mutex mutex;
  AssertHandler handler;
  std::function<bool()> debuggerQuery;
};

AssertState& State() {
  static AssertState* state = new AssertState;
  return *state;
}

bool DefaultHandler(const AssertReport& r, bool&) {
  std::fprintf(stderr, "assertion (%s) at %s:%d in %s: %s", r.condition ? r.condition : "", r.file ? r.file : "",
               r.line, r.function ? r.function : "", r.message ? r.message : "");
  const size_t n = r.message ? std::strlen(r.message) : 0;
  if (n == 0 || r.message[n - 1] != '\n') std::fputc('\n', stderr);
  return false;
}

bool TracerAttached() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return false;
  char line[256];
  bool attached = false;
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, "TracerPid:", 10) == 0) {
      attached = std::atoi(line + 10) != 0;
      break;
    }
  }
  std::fclose(f);
  return attached;
}

}  // namespace

void SetAssertHandler(AssertHandler handler) {
  std::lock_guard lock(State().mutex);
  State().handler = std::move(handler);
}

bool BreakAfterAssertDialog(bool& ignore, const char* condition, const char* message, const char* file, int line,
                            const char* function, bool offerBreak) {
  if (ignore) return false;
  AssertHandler handler;
  {
    std::lock_guard lock(State().mutex);
    handler = State().handler;
  }
  const AssertReport report{condition, message, file, line, function, offerBreak};
  // The handler runs unlocked: it may report again or install another handler.
  return handler ? handler(report, ignore) : DefaultHandler(report, ignore);
}

bool IsDebuggerAttached() {
  std::function<bool()> query;
  {
    std::lock_guard lock(State().mutex);
    query = State().debuggerQuery;
  }
  return query ? query() : TracerAttached();
}

void SetDebuggerQuery(std::function<bool()> query) {
  std::lock_guard lock(State().mutex);
  State().debuggerQuery = std::move(query);
}

void BreakIntoDebugger() { std::raise(SIGTRAP); }

}  // namespace debug
}  // namespace tessel
