#include "tessel/Threads.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace tessel {
namespace threads {

uint32_t GetCurrentThreadID() {
  // The kernel's thread id: stable for the thread's life and the same number
  // a debugger or /proc shows.
  thread_local const uint32_t id = static_cast<uint32_t>(::syscall(SYS_gettid));
  return id;
}

}  // namespace threads
}  // namespace tessel
