#include "tessel/CodeProfiler.h"

#include <deque>
#include <memory>
#include <mutex>

namespace tessel {
namespace debug {
namespace {

struct LogStore {
  std::mutex lock;
  std::deque<std::unique_ptr<ProfileDataLog>> logs;
};

LogStore& Store() {
  static LogStore store;
  return store;
}

}  // namespace

CodeProfilerManager& CodeProfilerManager::Get() {
  static CodeProfilerManager manager;
  return manager;
}

ProfileDataLog* CodeProfilerManager::CreateNewProfileDataLog(const std::string& name, int32_t volume) {
  LogStore& s = Store();
  std::lock_guard<std::mutex> hold(s.lock);
  s.logs.push_back(std::make_unique<ProfileDataLog>(name, volume));
  return s.logs.back().get();
}

ProfileDataLog* CodeProfilerManager::FindProfileDataLog(const std::string& name) const {
  LogStore& s = Store();
  std::lock_guard<std::mutex> hold(s.lock);
  for (const auto& log : s.logs)
    if (log->Name() == name) return log.get();
  return nullptr;
}

}  // namespace debug
}  // namespace tessel
