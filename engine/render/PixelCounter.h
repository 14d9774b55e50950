// A self-contained occlusion counter: creates its device query on demand
// and tells how many pixels of the draws between Begin and End passed the
// depth test.
#pragma once

#include "orv/OrvExport.h"

namespace pl::gfx {
class IQuery;
}  // namespace pl::gfx

namespace ORV {

class CRenderDevice;

class ORV_API CDX9PixelCounter {
 public:
  // How often End asks for a result the device keeps answering "not yet"
  // for before it gives up (as device queries do).
  static constexpr unsigned kMaxPolls = 100000;

  CDX9PixelCounter() : m_pQuery(nullptr) {}
  ~CDX9PixelCounter();
  CDX9PixelCounter(const CDX9PixelCounter&) = delete;
  CDX9PixelCounter& operator=(const CDX9PixelCounter&) = delete;

  // Creates the query when there is none (false when occlusion queries are
  // not supported), drops a pending result and begins counting.
  bool Begin(CRenderDevice* device);
  // Ends counting and waits for the count. pixels (when given) gets -1, or
  // the count on success. A lost device drops the query (the next Begin
  // makes a new one).
  bool End(int* pixels);

  bool HasQuery() const { return m_pQuery != nullptr; }

 private:
  pl::gfx::IQuery* m_pQuery;
};

}  // namespace ORV
