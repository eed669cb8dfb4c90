// Trace: categorised diagnostic lines, off unless the host enables them.
//
// A category is enabled up to a level: TraceEnabled(category, level) is true
// when the host set that category to at least `level`. Callers build a line
// only when it is enabled; they may cache the answer and ask again whenever
// TraceChangeCount() changes (TraceGate does exactly that).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tessel {
namespace debug {

bool TraceEnabled(std::string_view category, int level);

// Grows whenever a level or the sink changes.
uint32_t TraceChangeCount();

// Sends a finished line to the sink when the category is enabled at `level`.
void Trace(std::string_view category, int level, std::string_view line);

// The sink receives every line sent while enabled. The default sink writes
// to stderr. Passing an empty function restores it.
using TraceSink = std::function<void(std::string_view category, int level, std::string_view line)>;
void SetTraceSink(TraceSink sink);

// Enables `category` up to `level`; a level below 0 disables it.
void SetTraceLevel(std::string_view category, int level);
void ClearTraceLevels();

// "<thread> <category> <level> message\r\n"
std::string FormatTraceLine(uint32_t threadID, std::string_view category, int level, std::string_view message);

// Caches TraceEnabled for one category and level, refreshed when the change
// count moves. Cheap enough for every call site.
class TraceGate {
 public:
  constexpr TraceGate(const char* category, int level) : mCategory(category), mLevel(level) {}
  bool Enabled();
  const char* Category() const { return mCategory; }
  int Level() const { return mLevel; }
  // Formats and sends the message with the calling thread's number, when enabled.
  void Send(std::string_view message);

 private:
  const char* mCategory;
  int mLevel;
  std::atomic<uint32_t> mSeenCount{0};
  std::atomic<bool> mEnabled{false};
};

}  // namespace debug
}  // namespace tessel
