/*
 * Counts the samples drawn between Begin and End that pass, through a native occlusion query.
 * Status goes from idle to begun to ended, and back to idle once GetResult has a count. The render
 * device lists the queries it creates under a lock; the deallocator hands a query back to it for
 * removal and deletion. Device loss drops the native query and reset makes a new one, so a pending
 * result is lost.
 */
#include "engine/render/DeviceQuery.h"

#include "engine/render/RenderDevice.h"
#include "orv/Memory.h"
#include "pl/gfx/device.h"

namespace ORV {

DeviceQuery::DeviceQuery(CRenderDevice* device, bool) : m_pDevice(device), m_eStatus(QUERY_IDLE), m_pQuery(nullptr) {
  pl::gfx::IDevice* native = device ? device->GetNativeDevice() : nullptr;
  if (native) native->CreateQuery(pl::gfx::QueryType::Occlusion, &m_pQuery);
}

DeviceQuery::~DeviceQuery() {
  if (m_eStatus != QUERY_NONE) {
    pl::gfx::SafeRelease(m_pQuery);
    m_eStatus = QUERY_NONE;
  }
}

void DeviceQuery::DeviceQueryDeallocatorFunc(const Object* object) {
  const DeviceQuery* q = static_cast<const DeviceQuery*>(object);
  if (q->m_pDevice)
    q->m_pDevice->ReleaseDeviceQuery(q);
  else
    GMemDelete(gmem, const_cast<DeviceQuery*>(q));
}

// Without a device query (status 0) there is nothing to issue.
void DeviceQuery::Begin() {
  if (!m_pQuery) return;
  m_pQuery->Issue(pl::gfx::kIssueBegin);
  m_eStatus = QUERY_BEGUN;
}

void DeviceQuery::End() {
  if (!m_pQuery) return;
  m_pQuery->Issue(pl::gfx::kIssueEnd);
  m_eStatus = QUERY_ENDED;
}

void DeviceQuery::GetResult(unsigned& pixels, bool wait) {
  if (m_eStatus != QUERY_ENDED || !m_pQuery) return;
  uint32_t count = 0;
  pl::gfx::Result r;
  if (wait) {
    r = m_pQuery->GetData(&count, sizeof count, pl::gfx::kGetDataFlush);
    // The first call flushed the commands, so these polls need not. The cap of 100000 keeps a
    // result that never arrives from hanging the caller; status then stays ended and GetResult can
    // be called again.
    for (int i = 0; r == pl::gfx::kFalse && i < 100000; ++i) r = m_pQuery->GetData(&count, sizeof count, 0);
  } else {
    r = m_pQuery->GetData(&count, sizeof count, 0);
  }
  if (r == pl::gfx::kOk) {
    pixels = count;
    m_eStatus = QUERY_IDLE;
  }
}

void DeviceQuery::OnLostDevice(CRenderDevice*) {
  if (m_eStatus == QUERY_NONE) return;
  pl::gfx::SafeRelease(m_pQuery);
  m_eStatus = QUERY_NONE;
}

void DeviceQuery::OnResetDevice(CRenderDevice* device) {
  // Releasing first keeps a reset without an earlier loss from leaking the old query.
  pl::gfx::SafeRelease(m_pQuery);
  pl::gfx::IDevice* native = device ? device->GetNativeDevice() : nullptr;
  if (native) native->CreateQuery(pl::gfx::QueryType::Occlusion, &m_pQuery);
  m_eStatus = QUERY_IDLE;
}

void DeviceQuery::Detach() {
  pl::gfx::SafeRelease(m_pQuery);
  m_eStatus = QUERY_NONE;
  m_pDevice = nullptr;
}

// ---- on the device
eRenderDeviceResult CRenderDevice::CreateDeviceQuery(DeviceQuery*& out, bool flag) {
  CMutexAutoLock lock(m_oQueriesLock);
  out = GMemNew<DeviceQuery>(gmem, "", 0, "", this, flag);
  if (!out) return RENDERDEVICE_FAILURE;
  m_deviceQueries.push_back(out);
  return RENDERDEVICE_SUCCESS;
}

eRenderDeviceResult CRenderDevice::ReleaseDeviceQuery(const DeviceQuery* query) {
  if (!query) return RENDERDEVICE_SUCCESS;
  CMutexAutoLock lock(m_oQueriesLock);
  for (unsigned i = 0; i < m_deviceQueries.size(); ++i) {
    // The pointer is compared before anything is read through it, so a query not in the list is
    // neither touched nor deleted.
    if (m_deviceQueries[i] != query) continue;
    // A query taken again since its last release stays.
    if (query->GetRefCounter() == 0) {
      m_deviceQueries.erase(m_deviceQueries.begin() + i);
      GMemDelete(gmem, const_cast<DeviceQuery*>(query));
    }
    break;
  }
  return RENDERDEVICE_SUCCESS;
}

}  // namespace ORV
