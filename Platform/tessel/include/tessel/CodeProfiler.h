// A small code profiler: named logs that count how often a scope ran and how
// long it took in all.
//
// A `CodeProfiler` is a scope object. Given a log it measures the time from
// its construction to its destruction and adds it to the log; given none it
// does nothing, so a scope costs one branch when profiling is off. Whether a
// caller hands a log to its scopes is its own decision, usually "conditional
// profiling is on and the volume is at least the default".
//
// Logs live as long as the process. The manager owns them; pointers to them
// stay valid.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace tessel {
namespace debug {

class ProfileDataLog {
 public:
  ProfileDataLog(std::string name, int32_t volume) : mName(std::move(name)), mVolume(volume) {}
  ProfileDataLog(const ProfileDataLog&) = delete;
  ProfileDataLog& operator=(const ProfileDataLog&) = delete;

  const std::string& Name() const { return mName; }
  int32_t Volume() const { return mVolume; }
  uint64_t CallCount() const { return mCalls.load(std::memory_order_relaxed); }
  uint64_t TotalNanoseconds() const { return mNanoseconds.load(std::memory_order_relaxed); }

  void Add(uint64_t nanoseconds) {
    mCalls.fetch_add(1, std::memory_order_relaxed);
    mNanoseconds.fetch_add(nanoseconds, std::memory_order_relaxed);
  }

 private:
  std::string mName;
  int32_t mVolume;
  std::atomic<uint64_t> mCalls{0};
  std::atomic<uint64_t> mNanoseconds{0};
};

class CodeProfilerManager {
 public:
  static constexpr int32_t kDefaultVolume = 50;

  static CodeProfilerManager& Get();

  // Off until a host or a test turns it on.
  bool IsConditionalProfiling() const { return mConditional.load(std::memory_order_relaxed); }
  int32_t GetProfilingVolume() const { return mVolume.load(std::memory_order_relaxed); }
  void SetConditionalProfiling(bool on) { mConditional.store(on, std::memory_order_relaxed); }
  void SetProfilingVolume(int32_t volume) { mVolume.store(volume, std::memory_order_relaxed); }

  // A new log, owned by the manager for the rest of the process.
  ProfileDataLog* CreateNewProfileDataLog(const std::string& name, int32_t volume);
  // The first log created with that name, or none.
  ProfileDataLog* FindProfileDataLog(const std::string& name) const;

 private:
  CodeProfilerManager() = default;
  std::atomic<bool> mConditional{false};
  std::atomic<int32_t> mVolume{kDefaultVolume};
};

class CodeProfiler {
 public:
  explicit CodeProfiler(ProfileDataLog* log) : mLog(log) {
    if (mLog) mStart = std::chrono::steady_clock::now();
  }
  ~CodeProfiler() {
    if (mLog)
      mLog->Add(uint64_t(
          std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - mStart).count()));
  }
  CodeProfiler(const CodeProfiler&) = delete;
  CodeProfiler& operator=(const CodeProfiler&) = delete;

 private:
  ProfileDataLog* mLog;
  std::chrono::steady_clock::time_point mStart{};
};

}  // namespace debug
}  // namespace tessel
