/*
 * Turns the end signals into one flag that the handler sets and TakeEndSignal reads and clears in
 * a single atomic step, so several signals between two calls count as one.
 */
#include "end_signals.h"

#include <signal.h>

#include <atomic>

namespace pl::gfx::detail {

namespace {

// Written in the handler: a lock-free atomic is safe there.
std::atomic<bool> g_pending{false};
static_assert(std::atomic<bool>::is_always_lock_free);
std::atomic<bool> g_caught{false};

void OnEndSignal(int) { g_pending.store(true); }

}  // namespace

void CatchEndSignals() {
  if (g_caught.exchange(true)) return;
  struct sigaction action {};
  action.sa_handler = &OnEndSignal;
  sigemptyset(&action.sa_mask);
  // System calls that a signal interrupts are resumed where the system allows it, rather than
  // failing with EINTR.
  action.sa_flags = SA_RESTART;
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction before {};
    if (sigaction(number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(number, &action, nullptr);
  }
}

bool TakeEndSignal() { return g_pending.exchange(false); }

}  // namespace pl::gfx::detail
