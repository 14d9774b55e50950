/*
 * Takes a reference on each given object, flips their hidden flags together when SynchronizeMT
 * runs, and gives the references back on destruction.
 */
#include "gamelib/scene/CSetModelsVisible.h"

#include "engine/scene/Object3d.h"

CSetModelsVisible::CSetModelsVisible(ORV::CObject3d* const* objects, unsigned count, bool hide) : m_bHide(hide) {
  // A null array makes an empty job, and null entries are skipped.
  for (unsigned i = 0; objects && i < count; ++i)
    if (objects[i]) {
      objects[i]->AddRef();
      m_apObjects.push_back(objects[i]);
    }
}

CSetModelsVisible::~CSetModelsVisible() {
  for (ORV::CObject3d* o : m_apObjects) o->Release();
}

bool CSetModelsVisible::SynchronizeMT() {
  for (ORV::CObject3d* o : m_apObjects) {
    if (m_bHide)
      o->SetFlags(ORV::CObject3d::FLAG_HIDDEN, ~0u);
    else
      o->SetFlags(0, ~ORV::CObject3d::FLAG_HIDDEN);
  }
  return true;
}
