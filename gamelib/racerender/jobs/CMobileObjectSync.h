// CMobileObjectSync: the race world's job that moves the track's mobile
// objects (cones, boxes) in the drawn world. The graphics manager queues
// the world matrix of every object the physics moved this frame; at the
// frame's synchronisation point (the update side waits then, the render
// thread reads no matrix) each scene object takes its matrix and the queue
// empties. It stays registered until its owner removes it.
#pragma once

#include "engine/runtime/ThreadSync.h"
#include "orv/GMatrix.h"
#include "orv/GrowableArray.h"

namespace ORV {
class CObject3d;
}

class CMobileObjectSync : public ORV::SyncPointJob {
 public:
  CMobileObjectSync();

  // Update side. An object queued twice takes the later matrix.
  void Queue(ORV::CObject3d* object, const ORV::GMatrix& world);
  // Drops what is queued (the objects are going).
  void Forget() { m_aoQueued.clear(); }
  unsigned GetQueued() const { return m_aoQueued.size(); }

  bool SynchronizeMT() override;

 private:
  struct SMove {
    ORV::CObject3d* m_pObject;
    ORV::GMatrix m_mWorld;
  };
  ORV::CGrowableArray<SMove> m_aoQueued;
};
