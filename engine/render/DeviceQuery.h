// Occlusion queries owned by the render device: they follow the device
// through loss (no query, status 0) and reset (a new query, status 1).
#pragma once

#include <cstdint>

#include "orv/Object.h"
#include "orv/OrvExport.h"

namespace pl::gfx {
class IQuery;
}

namespace ORV {

class CRenderDevice;

class ORV_API DeviceQuery : public Object {
 public:
  // 0 no device query, 1 idle, 2 begun, 3 ended (result pending).
  enum eQUERY_STATUS : int32_t { QUERY_NONE = 0, QUERY_IDLE = 1, QUERY_BEGUN = 2, QUERY_ENDED = 3 };

  DeviceQuery(CRenderDevice* device, bool);
  ~DeviceQuery() override;
  DeallocatorFunc GetDeallocatorFunc() const override { return &DeviceQueryDeallocatorFunc; }
  static void DeviceQueryDeallocatorFunc(const Object* object);

  void Begin();
  void End();
  // Only in status 3: the number of samples that passed, status back to 1;
  // pixels and status stay when the answer is not there yet.
  void GetResult(unsigned& pixels, bool wait);
  eQUERY_STATUS GetStatus() const { return m_eStatus; }
  CRenderDevice* GetRenderDevice() const { return m_pDevice; }

 private:
  friend class CRenderDevice;
  void OnLostDevice(CRenderDevice* device);
  void OnResetDevice(CRenderDevice* device);
  // The render device is being deleted while this query is still held:
  // no device query from now on, and the last release frees it directly.
  void Detach();

  CRenderDevice* m_pDevice;
  eQUERY_STATUS m_eStatus;
  pl::gfx::IQuery* m_pQuery;
};

}  // namespace ORV
