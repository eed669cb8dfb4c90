#include "tessel/Threads.h"

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

namespace tessel {
namespace threads {

uint32_t GetCurrentThreadID() {
  // The kernel's thread id: stable for the thread's life and the same number
  // a debugger or /proc shows.
  thread_local const uint32_t id = static_cast<uint32_t>(::syscall(SYS_gettid));
  return id;
}

uint32_t GetProcessorCount() {
  // The affinity mask, not the machine's count: a process pinned to a few
  // cores (a container, taskset) should not start more threads than those.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<uint32_t>(count);
  }
  const unsigned hardware = std::thread::hardware_concurrency();
  return hardware ? hardware : 1;
}

}  // namespace threads
}  // namespace tessel
