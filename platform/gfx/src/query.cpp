/*
 * Takes a query through its phases and leaves the measuring to the device's backend. Issue sets
 * the phase, and GetData can be polled after an end until the backend answers kOk, which makes the
 * query idle again.
 */
#include "query.h"

#include <cstring>

#include "device_core.h"

namespace pl::gfx::detail {

QueryImpl::QueryImpl(DeviceCore* device, QueryType t) : type(t) {
  core.device = device;
  device->Register(core);
}
QueryImpl::~QueryImpl() { core.device->Unregister(core, ResourceType::Surface); }

Result QueryImpl::Issue(uint32_t flags) {
  DeviceCore* d = core.device;
  if (Result r = d->Rec("Issue", "%s,%u", Ref(core.serial).c_str(), flags); r != kOk) return r;
  if (d->IsShutDown()) return kErrDeviceLost;
  if (flags & kIssueBegin) {
    // Other query types have no span to open and accept only an end.
    if (type != QueryType::Occlusion) return kErrInvalidCall;
    phase = Phase::Begun;
  } else if (flags & kIssueEnd) {
    phase = Phase::Ended;
  } else {
    return kErrInvalidCall;
  }
  return d->backend()->QueryIssue(this, flags);
}

Result QueryImpl::GetData(void* data, uint32_t size, uint32_t flags) {
  DeviceCore* d = core.device;
  if (d->IsShutDown()) return kErrDeviceLost;
  if (phase != Phase::Ended) return phase == Phase::Idle ? kOk : kErrInvalidCall;
  uint32_t value = 0;
  Result r = d->backend()->QueryGetData(this, &value, flags);
  // Any other answer leaves the phase at Ended, so the caller can ask again.
  if (r == kOk) {
    phase = Phase::Idle;
    if (data && size >= 4) std::memcpy(data, &value, 4);
  }
  return r;
}

}  // namespace pl::gfx::detail
