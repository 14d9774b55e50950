/*
 * Counts visible pixels with one occlusion query that is made at the first Begin and reused
 * afterwards. Begin must succeed before End, which stops the count and polls for the answer.
 */
#include "engine/render/PixelCounter.h"

#include "engine/render/RenderDevice.h"
#include "pl/gfx/device.h"

namespace ORV {

CDX9PixelCounter::~CDX9PixelCounter() { pl::gfx::SafeRelease(m_pQuery); }

bool CDX9PixelCounter::Begin(CRenderDevice* device) {
  if (!m_pQuery) {
    pl::gfx::IDevice* native = device ? device->GetNativeDevice() : nullptr;
    // With a null result pointer the call only asks whether the query type is supported.
    if (native && native->CreateQuery(pl::gfx::QueryType::Occlusion, nullptr) == pl::gfx::kOk)
      native->CreateQuery(pl::gfx::QueryType::Occlusion, &m_pQuery);
    if (!m_pQuery) return false;
  }
  uint32_t discarded = 0;
  m_pQuery->GetData(&discarded, sizeof discarded, 0);
  return m_pQuery->Issue(pl::gfx::kIssueBegin) == pl::gfx::kOk;
}

bool CDX9PixelCounter::End(int* pixels) {
  if (!m_pQuery) return false;
  m_pQuery->Issue(pl::gfx::kIssueEnd);
  uint32_t count = 0;
  pl::gfx::Result r = m_pQuery->GetData(&count, sizeof count, pl::gfx::kGetDataFlush);
  // Bounded: a device that never answers must not hang the frame.
  for (unsigned i = 0; r == pl::gfx::kFalse && i < kMaxPolls; ++i)
    r = m_pQuery->GetData(&count, sizeof count, pl::gfx::kGetDataFlush);
  // Still kFalse here means the polls ran out, which is reported as -1 like an error.
  if (pixels) *pixels = r == pl::gfx::kOk ? static_cast<int>(count) : -1;
  if (r == pl::gfx::kErrDeviceLost) pl::gfx::SafeRelease(m_pQuery);
  return r == pl::gfx::kOk;
}

}  // namespace ORV
