// CSetModelsVisible: a one-shot job that shows or hides a list of scene
// objects at the next synchronisation point, when the render side is not
// drawing them. It holds a reference on each object until it has run.
#pragma once

#include <vector>

#include "engine/runtime/ThreadSync.h"

namespace ORV {
class CObject3d;
}

class CSetModelsVisible : public ORV::SyncPointJob {
 public:
  CSetModelsVisible(ORV::CObject3d* const* objects, unsigned count, bool hide);
  ~CSetModelsVisible() override;
  CSetModelsVisible(const CSetModelsVisible&) = delete;
  CSetModelsVisible& operator=(const CSetModelsVisible&) = delete;

  bool SynchronizeMT() override;

 private:
  std::vector<ORV::CObject3d*> m_apObjects;
  bool m_bHide;
};
