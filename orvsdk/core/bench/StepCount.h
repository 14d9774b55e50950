// Counts instructions without hardware counters or valgrind (virtual
// machines often have neither, and valgrind cannot run the media libraries
// the platform layer loads): a forked copy of the process runs the code to
// count, and this process single-steps it under ptrace between SIGUSR1
// stops. The load of the machine does not change the counts.
#pragma once

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace orvbench {

// Runs child() in the traced copy; child raises SIGUSR1 before and after
// each run to count. Answers the instructions of each run, in order; empty
// when the copy could not be traced or did not end well.
template <class Child>
std::vector<long> StepsBetweenSignals(Child&& child) {
  std::vector<long> runs;
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return runs;
  if (pid == 0) {
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(1);
    raise(SIGSTOP);
    child();
    _exit(0);
  }
  int status = 0;
  bool stepping = false;
  long steps = 0;
  while (waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
    const int sig = WSTOPSIG(status);
    int pass = 0;  // the signal to hand on at the next resume
    if (sig == SIGUSR1) {
      if (stepping) runs.push_back(steps);
      stepping = !stepping;
      steps = 0;
    } else if (sig == SIGTRAP && stepping) {
      ++steps;
    } else if (sig != SIGSTOP && sig != SIGTRAP) {
      pass = sig;
    }
    if (ptrace(stepping ? PTRACE_SINGLESTEP : PTRACE_CONT, pid, nullptr,
               reinterpret_cast<void*>(static_cast<intptr_t>(pass))) != 0)
      break;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    runs.clear();
  }
  return runs;
}

}  // namespace orvbench
