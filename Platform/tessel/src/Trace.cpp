#include "tessel/Trace.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <shared_mutex>

#include "tessel/Threads.h"

namespace tessel {
namespace debug {
namespace {

struct TraceState {
  std::shared_mutex mutex;
  std::map<std::string, int, std::less<>> levels;
  TraceSink sink;
  // Starts at 1 so a gate that has seen nothing (0) always asks once.
  std::atomic<uint32_t> changeCount{1};
};

TraceState& State() {
  static TraceState* state = new TraceState;  // outlives every static user
  return *state;
}

void DefaultSink(std::string_view, int, std::string_view line) { std::fwrite(line.data(), 1, line.size(), stderr); }

}  // namespace

bool TraceEnabled(std::string_view category, int level) {
  TraceState& s = State();
  std::shared_lock lock(s.mutex);
  auto it = s.levels.find(category);
  return it != s.levels.end() && it->second >= level;
}

uint32_t TraceChangeCount() { return State().changeCount.load(std::memory_order_acquire); }

void Trace(std::string_view category, int level, std::string_view line) {
  TraceState& s = State();
  TraceSink sink;
  {
    std::shared_lock lock(s.mutex);
    auto it = s.levels.find(category);
    if (it == s.levels.end() || it->second < level) return;
    sink = s.sink;
  }
  if (sink) {
    sink(category, level, line);
  } else {
    DefaultSink(category, level, line);
  }
}

void SetTraceSink(TraceSink sink) {
  TraceState& s = State();
  std::unique_lock lock(s.mutex);
  s.sink = std::move(sink);
  s.changeCount.fetch_add(1, std::memory_order_acq_rel);
}

void SetTraceLevel(std::string_view category, int level) {
  TraceState& s = State();
  std::unique_lock lock(s.mutex);
  if (level < 0) {
    auto it = s.levels.find(category);
    if (it != s.levels.end()) s.levels.erase(it);
  } else {
    s.levels.insert_or_assign(std::string(category), level);
  }
  s.changeCount.fetch_add(1, std::memory_order_acq_rel);
}

void ClearTraceLevels() {
  TraceState& s = State();
  std::unique_lock lock(s.mutex);
  s.levels.clear();
  s.changeCount.fetch_add(1, std::memory_order_acq_rel);
}

std::string FormatTraceLine(uint32_t threadID, std::string_view category, int level, std::string_view message) {
  std::string line;
  line.reserve(message.size() + category.size() + 32);
  line += '<';
  line += std::to_string(threadID);
  line += "> <";
  line += category;
  line += "> <";
  line += std::to_string(level);
  line += "> ";
  line += message;
  line += "\r\n";
  return line;
}

bool TraceGate::Enabled() {
  const uint32_t now = TraceChangeCount();
  if (mSeenCount.load(std::memory_order_acquire) != now) {
    mEnabled.store(TraceEnabled(mCategory, mLevel), std::memory_order_relaxed);
    mSeenCount.store(now, std::memory_order_release);
  }
  return mEnabled.load(std::memory_order_relaxed);
}

void TraceGate::Send(std::string_view message) {
  if (!Enabled()) return;
  Trace(mCategory, mLevel, FormatTraceLine(threads::GetCurrentThreadID(), mCategory, mLevel, message));
}

}  // namespace debug
}  // namespace tessel
