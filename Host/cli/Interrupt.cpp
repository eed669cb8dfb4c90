#include "Interrupt.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <initializer_list>

namespace QelvexCli {
namespace {

// How long the first signal waits for the program to reach a place where it
// looks at the flag. Between frames and audio blocks that takes
// milliseconds; a call into the importer that runs on past this is not
// waited for.
constexpr unsigned kNoticeSeconds = 1;

volatile std::sig_atomic_t gSignal = 0;
volatile std::sig_atomic_t gNoticed = 0;

// Ends the process by signal at once. Only async-signal-safe calls: it runs
// inside handlers. The signal stays blocked while its own handler runs, so
// it is delivered, with the default action, as the handler returns.
void EndBySignal(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  raise(signal);
}

extern "C" void OnSignal(int signal) {
  // Asked again: the user is not kept waiting for a clean stop.
  if (gSignal != 0) {
    EndBySignal(signal);
    return;
  }
  gSignal = signal;
  alarm(kNoticeSeconds);
}

extern "C" void OnNoticeTimeout(int) {
  if (gSignal != 0 && gNoticed == 0) EndBySignal(gSignal);
}

}  // namespace

void CatchInterrupts() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // Reads in the importer go on undisturbed; the loops look at the flag.
  action.sa_flags = SA_RESTART;
  // One handler at a time: a second signal always finds the first recorded.
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGALRM}) sigaddset(&action.sa_mask, signal);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);

  struct sigaction timeout {};
  timeout.sa_handler = OnNoticeTimeout;
  timeout.sa_mask = action.sa_mask;
  timeout.sa_flags = SA_RESTART;
  sigaction(SIGALRM, &timeout, nullptr);
}

bool Interrupted() {
  if (gSignal == 0) return false;
  // Seen: the program cleans up and ends by the signal on its own.
  if (gNoticed == 0) {
    gNoticed = 1;
    alarm(0);
  }
  return true;
}

void RaiseCaughtSignal() {
  const int signal = gSignal;
  if (!signal) return;
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace QelvexCli
