/*
 * Chooses the address to advertise, wraps socket polling and modes, and resolves host names on a
 * helper thread. An advertised address, once set, overrides what the machine reports. A resolution
 * job is shared by its thread and its poller through an owner count, and must be ended by one
 * non-zero poll or one cancel.
 */
#include "gamelib/onlineservices/util/OlsNetUtil.h"

#include <atomic>
#include <new>
#include <string>

#include "pl/thread.h"

namespace OnlineSvc {

bool IsPrivateAddress(uint32_t a) {
  // The middle test compares the top 12 bits with 0xAC1, so 172.16 to 172.31 match and 172.32
  // (0xAC2) does not.
  return (a >> 24) == 10 || (a >> 20) == ((172u << 4) | 1u) || (a >> 16) == ((192u << 8) | 168u);
}

uint32_t PickLocalAddress(const uint32_t* addresses, size_t count) {
  const uint32_t kLoop = 0x7F000001u;
  for (size_t i = 0; i < count; ++i)
    if (addresses[i] != kLoop && IsPrivateAddress(addresses[i])) return addresses[i];
  // Counts down without letting the unsigned index wrap; with count 0 the body never runs.
  for (size_t i = count; i-- > 0;)
    if (addresses[i] != kLoop) return addresses[i];
  return 0;
}

namespace {
std::atomic<uint32_t> g_olsAdvertisedAddress{0};
}

void SetAdvertisedAddress(uint32_t address) { g_olsAdvertisedAddress = address; }

size_t GetLocalAddresses(uint32_t* out, size_t capacity) {
  if (capacity == 0) return 0;
  if (const uint32_t adv = g_olsAdvertisedAddress) {
    out[0] = adv;
    return 1;
  }
  uint32_t all[32];
  const size_t n = pl::LocalIPv4Addresses(all, 32);
  size_t kept = 0;
  for (size_t i = 0; i < n && kept < capacity; ++i)
    if ((all[i] >> 24) != 127) out[kept++] = all[i];
  return kept;
}

uint32_t GetLocalAddress() {
  if (const uint32_t adv = g_olsAdvertisedAddress) return adv;
  uint32_t addrs[32];
  size_t n = 0;
  char name[256];
  if (pl::HostName(name, sizeof(name))) n = pl::ResolveHostIPv4(name, addrs, 32);
  // Used when the host name is unavailable or resolves to nothing.
  if (n == 0) n = pl::LocalIPv4Addresses(addrs, 32);
  return PickLocalAddress(addrs, n);
}

bool SocketCanRead(pl::Socket s) { return (pl::SocketPoll(s, pl::kReadyRead, 0) & pl::kReadyRead) != 0; }
bool SocketCanWrite(pl::Socket s) { return (pl::SocketPoll(s, pl::kReadyWrite, 0) & pl::kReadyWrite) != 0; }
bool SocketSetBlocking(pl::Socket s, bool blocking) { return pl::SocketSetNonBlocking(s, !blocking); }
bool SocketSetReceiveBuffer(pl::Socket s, int size) { return pl::SocketSetReceiveBuffer(s, size); }

struct ResolveJob {
  std::string name;
  std::atomic<uint32_t> address{0xFFFFFFFFu};
  std::atomic<bool> done{false};
  // Two owners, the thread and the poller; the last to let go frees it.
  std::atomic<int> owners{2};
  pl::Handle* thread = nullptr;
};

namespace {

void OlsReleaseJob(ResolveJob* job) {
  // fetch_sub answers the count before the subtraction, so 1 marks the last owner.
  if (job->owners.fetch_sub(1) == 1) delete job;
}

unsigned OlsResolveThread(void* arg) {
  auto* job = static_cast<ResolveJob*>(arg);
  uint32_t addr = 0;
  pl::NetStartup();
  if (pl::ResolveHostIPv4(job->name.c_str(), &addr, 1) == 1) job->address = addr;
  pl::NetCleanup();
  // Set after the address, so a poller that sees done also sees the result. A failed lookup leaves
  // 0xFFFFFFFF in place.
  job->done = true;
  OlsReleaseJob(job);
  return 0;
}

}  // namespace

int ResolveHostStart(const char* name, ResolveJob** out) {
  *out = nullptr;
  auto* job = new (std::nothrow) ResolveJob;
  if (!job) return -1;
  job->name = name ? name : "";
  job->thread = pl::ThreadCreate(OlsResolveThread, job, 0, false);
  if (!job->thread) {
    // No thread took its share, so the job is freed directly.
    delete job;
    return -1;
  }
  *out = job;
  return 0;
}

// After a non-zero answer the job pointer must not be used again.
uint32_t ResolveHostPoll(ResolveJob* job) {
  if (!job->done) return 0;
  const uint32_t a = job->address;
  pl::CloseHandle(job->thread);
  OlsReleaseJob(job);
  return a == 0 ? 0xFFFFFFFFu : a;
}

void ResolveHostCancel(ResolveJob* job) {
  if (!job) return;
  pl::CloseHandle(job->thread);  // the thread goes on; its result is dropped
  OlsReleaseJob(job);
}

}  // namespace OnlineSvc
