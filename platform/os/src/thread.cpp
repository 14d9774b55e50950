// Threads, events and waits over POSIX threads.
//
// Every wait handle (event or thread) keeps its state under one process-wide
// mutex, and every change of state wakes all waiters on one condition
// variable. Waits are rare and short in this program, so one lock keeps
// wait-all atomic (all handles are checked and consumed under the same lock)
// without any ordering problems between handles.
#include "pl/thread.h"

#include <errno.h>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <time.h>
#include <openssl/crypto.h>
#include <unistd.h>

#include <cstring>
#include <new>

namespace pl {

enum class HandleKind : uint8_t { kEvent, kThread };

struct Handle {
  HandleKind kind;
  // events
  bool manualReset = false;
  bool signalled = false;
  // threads
  ThreadProc proc = nullptr;
  void* arg = nullptr;
  pthread_t thread{};
  pid_t systemId = 0;     // kernel thread id, known once the thread has begun
  bool started = false;   // the thread has recorded its id
  bool released = false;  // the start gate is open
  bool finished = false;  // the procedure has returned
  bool closed = false;    // the owner has let go of the handle
  uint32_t exitCode = 0;

  explicit Handle(HandleKind k) : kind(k) {}
};

namespace {

struct WaitState {
  pthread_mutex_t mutex;
  pthread_cond_t cond;
  WaitState() {
    pthread_mutex_init(&mutex, nullptr);
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&cond, &attr);
    pthread_condattr_destroy(&attr);
  }
};

WaitState& State() {
  // Never destroyed: threads may still signal while the process exits.
  static WaitState* state = new WaitState();
  return *state;
}

class Lock {
 public:
  Lock() { pthread_mutex_lock(&State().mutex); }
  ~Lock() { pthread_mutex_unlock(&State().mutex); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
};

void Broadcast() { pthread_cond_broadcast(&State().cond); }

bool IsSignalled(const Handle* h) { return h->kind == HandleKind::kEvent ? h->signalled : h->finished; }

void Consume(Handle* h) {
  if (h->kind == HandleKind::kEvent && !h->manualReset) h->signalled = false;
}

timespec Deadline(uint32_t milliseconds) {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  ts.tv_sec += milliseconds / 1000;
  ts.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
  if (ts.tv_nsec >= 1000000000L) {
    ts.tv_nsec -= 1000000000L;
    ts.tv_sec += 1;
  }
  return ts;
}

void* ThreadMain(void* param) {
  Handle* h = static_cast<Handle*>(param);
  {
    Lock lock;
    h->systemId = static_cast<pid_t>(syscall(SYS_gettid));
    h->started = true;
    Broadcast();
    while (!h->released) pthread_cond_wait(&State().cond, &State().mutex);
  }
  unsigned code = h->proc(h->arg);
  // Threads are detached: a waiter learns that the procedure returned, not
  // that the thread is gone. What the TLS library keeps per thread (the
  // random generators of a thread that made connections) is released at
  // thread exit, which could come after the waiter let the process end and
  // the library's clean-up drop that state's key: release it now.
  OPENSSL_thread_stop();
  bool destroy;
  {
    Lock lock;
    h->exitCode = code;
    h->finished = true;
    destroy = h->closed;
    Broadcast();
  }
  if (destroy) delete h;
  return nullptr;
}

}  // namespace

// ---- threads

Handle* ThreadCreate(ThreadProc proc, void* arg, size_t stackSize, bool suspended) {
  if (!proc) return nullptr;
  Handle* h = new (std::nothrow) Handle(HandleKind::kThread);
  if (!h) return nullptr;
  h->proc = proc;
  h->arg = arg;
  h->released = !suspended;

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  if (stackSize) {
    if (stackSize < static_cast<size_t>(PTHREAD_STACK_MIN)) stackSize = PTHREAD_STACK_MIN;
    pthread_attr_setstacksize(&attr, stackSize);
  }
  int rc = pthread_create(&h->thread, &attr, ThreadMain, h);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete h;
    return nullptr;
  }
  // Wait until the thread knows its own id, so that ThreadGetId and affinity
  // work at once, also for a suspended thread.
  Lock lock;
  while (!h->started) pthread_cond_wait(&State().cond, &State().mutex);
  return h;
}

bool ThreadResume(Handle* thread) {
  if (!thread || thread->kind != HandleKind::kThread) return false;
  Lock lock;
  if (!thread->released) {
    thread->released = true;
    Broadcast();
  }
  return true;
}

bool ThreadSetAffinity(Handle* thread, uint64_t mask) {
  if (!thread || thread->kind != HandleKind::kThread) return false;
  uint64_t process = ProcessAffinityMask();
  if (mask == 0 || (mask & ~process) != 0) return false;
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int i = 0; i < 64; ++i)
    if (mask & (uint64_t{1} << i)) CPU_SET(i, &set);
  // Under the lock the thread cannot pass its end, so its pthread_t is valid.
  Lock lock;
  if (thread->finished) return false;
  return pthread_setaffinity_np(thread->thread, sizeof(set), &set) == 0;
}

static bool SetName(pthread_t t, const char* name) {
  if (!name) return false;
  char shortName[16];
  std::strncpy(shortName, name, 15);
  shortName[15] = '\0';
  return pthread_setname_np(t, shortName) == 0;
}

bool ThreadSetName(Handle* thread, const char* name) {
  if (!thread || thread->kind != HandleKind::kThread) return false;
  Lock lock;
  if (thread->finished) return false;
  return SetName(thread->thread, name);
}

bool ThreadSetNameCurrent(const char* name) { return SetName(pthread_self(), name); }

bool ThreadSetPriority(Handle* thread, int /*priority*/) {
  // Ordinary users may not raise thread priorities on Linux, and lowering
  // them cannot be undone; the scheduler's defaults serve this program well.
  return thread && thread->kind == HandleKind::kThread;
}

bool ThreadGetExitCode(Handle* thread, uint32_t* exitCode) {
  if (!thread || thread->kind != HandleKind::kThread) return false;
  Lock lock;
  if (!thread->finished) return false;
  if (exitCode) *exitCode = thread->exitCode;
  return true;
}

uint32_t ThreadGetId(Handle* thread) {
  if (!thread || thread->kind != HandleKind::kThread) return 0;
  Lock lock;
  return static_cast<uint32_t>(thread->systemId);
}

uint32_t CurrentThreadId() { return static_cast<uint32_t>(syscall(SYS_gettid)); }

uint32_t CurrentProcessorNumber() {
  int cpu = sched_getcpu();
  return cpu < 0 ? 0u : static_cast<uint32_t>(cpu);
}

uint32_t ProcessorCount() {
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n < 1 ? 1u : static_cast<uint32_t>(n);
}

uint64_t ProcessAffinityMask() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return 1;
  uint64_t mask = 0;
  for (int i = 0; i < 64; ++i)
    if (CPU_ISSET(i, &set)) mask |= uint64_t{1} << i;
  return mask;
}

void SleepMs(uint32_t milliseconds) {
  timespec ts;
  ts.tv_sec = milliseconds / 1000;
  ts.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

void YieldThread() { sched_yield(); }

// ---- events

Handle* EventCreate(bool manualReset, bool initiallySignalled) {
  Handle* h = new (std::nothrow) Handle(HandleKind::kEvent);
  if (!h) return nullptr;
  h->manualReset = manualReset;
  h->signalled = initiallySignalled;
  return h;
}

bool EventSet(Handle* event) {
  if (!event || event->kind != HandleKind::kEvent) return false;
  Lock lock;
  event->signalled = true;
  Broadcast();
  return true;
}

bool EventReset(Handle* event) {
  if (!event || event->kind != HandleKind::kEvent) return false;
  Lock lock;
  event->signalled = false;
  return true;
}

// ---- handles

void CloseHandle(Handle* handle) {
  if (!handle) return;
  if (handle->kind == HandleKind::kEvent) {
    delete handle;
    return;
  }
  bool destroy;
  {
    Lock lock;
    handle->closed = true;
    destroy = handle->finished;
  }
  if (destroy) delete handle;
}

uint32_t WaitForSingle(Handle* handle, uint32_t milliseconds) {
  return WaitForMultiple(&handle, 1, false, milliseconds);
}

uint32_t WaitForMultiple(Handle* const* handles, uint32_t count, bool waitAll, uint32_t milliseconds) {
  if (!handles || count == 0 || count > kMaxWaitObjects) return kWaitFailed;
  for (uint32_t i = 0; i < count; ++i)
    if (!handles[i]) return kWaitFailed;

  timespec deadline{};
  if (milliseconds != kInfinite && milliseconds != 0) deadline = Deadline(milliseconds);

  Lock lock;
  for (;;) {
    if (waitAll) {
      bool all = true;
      for (uint32_t i = 0; i < count && all; ++i) all = IsSignalled(handles[i]);
      if (all) {
        for (uint32_t i = 0; i < count; ++i) Consume(handles[i]);
        return kWaitObject0;
      }
    } else {
      for (uint32_t i = 0; i < count; ++i) {
        if (IsSignalled(handles[i])) {
          Consume(handles[i]);
          return kWaitObject0 + i;
        }
      }
    }
    if (milliseconds == 0) return kWaitTimeout;
    if (milliseconds == kInfinite) {
      pthread_cond_wait(&State().cond, &State().mutex);
    } else {
      int rc = pthread_cond_timedwait(&State().cond, &State().mutex, &deadline);
      if (rc == ETIMEDOUT) {
        // One last look: a signal may have come with the time-out.
        milliseconds = 0;
      }
    }
  }
}

// ---- recursive lock

CriticalSection::CriticalSection() {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&m_mutex, &attr);
  pthread_mutexattr_destroy(&attr);
}

CriticalSection::~CriticalSection() { pthread_mutex_destroy(&m_mutex); }
void CriticalSection::Enter() { pthread_mutex_lock(&m_mutex); }
void CriticalSection::Leave() { pthread_mutex_unlock(&m_mutex); }
bool CriticalSection::TryEnter() { return pthread_mutex_trylock(&m_mutex) == 0; }

}  // namespace pl
