// RenderLib::CKD_AbstractAfx: the controller of one full-screen after
// effect. It keeps the effect's parameter record as the cameras wrote it,
// whatever state evolves from frame to frame, and a counted reference on
// the engine effect. The update thread advances it (Update); the render
// thread hands the parameters to the effect and renders it (Render).
//
// RenderLib::CKD_MT_AbstractAfx and TKD_MT_Afx: the double-buffered
// parameter object around two controllers of one kind. One copy belongs to
// the update thread, the other to the render thread; the after-effect
// section toggles the two indices at every synchronisation and then copies
// the render-side copy (what the update thread wrote last frame) over the
// update-side one, so the update thread always continues from its newest
// state. The index swap is the only hand-over: no locks.
#pragma once

#include <cstdint>

#include "engine/anim/AfterFXManager.h"
#include "engine/runtime/ThreadSync.h"

namespace ORV {
class AfterFXBase;
class CCamera;
class CRenderDevice;
}  // namespace ORV

namespace RenderLib {

// A counted reference that copies as a reference: the new one is taken
// before the old one is dropped.
template <class T>
class TKD_AfxRef {
 public:
  TKD_AfxRef() = default;
  TKD_AfxRef(const TKD_AfxRef& other) { Set(other.m_p); }
  TKD_AfxRef& operator=(const TKD_AfxRef& other) {
    Set(other.m_p);
    return *this;
  }
  ~TKD_AfxRef() { Set(nullptr); }
  void Set(T* p) {
    if (p) p->AddRef();
    if (m_p) m_p->Release();
    m_p = p;
  }
  T* Get() const { return m_p; }
  T* operator->() const { return m_p; }
  explicit operator bool() const { return m_p != nullptr; }

 private:
  T* m_p = nullptr;
};

// The engine effect of the class id as T, with one reference owned by the
// caller; null when it cannot be made or is of another class.
template <class T>
T* CreateAfterEffect(uint32_t classId) {
  ORV::AfterFXBase* made = ORV::AfterFXManager::Create(classId);
  T* fx = dynamic_cast<T*>(made);
  if (!fx && made) made->Release();
  return fx;
}

class CKD_AbstractAfx {
 public:
  virtual ~CKD_AbstractAfx() = default;
  virtual void Update(const ORV::CCamera* camera, float dt) = 0;
  virtual void Render(ORV::CRenderDevice* device, const ORV::CCamera* camera) = 0;
};

class CKD_MT_AbstractAfx : public ORV::SyncPointJob {
 public:
  CKD_MT_AbstractAfx() : SyncPointJob(0, 0, 1) {}

  virtual void Update(const ORV::CCamera* camera, float dt) = 0;
  virtual void Render(ORV::CRenderDevice* device, const ORV::CCamera* camera) = 0;
  // The engine effect of the first copy (null before AttachEffect).
  virtual ORV::AfterFXBase* GetEngineEffect() const = 0;

  uint32_t GetUpdateIndex() const { return m_uFirstBuffer & 1u; }
  uint32_t GetRenderIndex() const { return m_uSecondBuffer & 1u; }
  // Run by the owning section at the synchronisation point, before the
  // object's own synchronisation.
  void SwapIndices() {
    m_uFirstBuffer ^= 1u;
    m_uSecondBuffer ^= 1u;
  }
};

template <class C>
class TKD_MT_Afx : public CKD_MT_AbstractAfx {
 public:
  C& UpdateSide() { return m_aCopies[GetUpdateIndex()]; }
  C& RenderSide() { return m_aCopies[GetRenderIndex()]; }
  const C& UpdateSide() const { return m_aCopies[GetUpdateIndex()]; }
  const C& RenderSide() const { return m_aCopies[GetRenderIndex()]; }
  C& Copy(unsigned i) { return m_aCopies[i & 1u]; }

  void Update(const ORV::CCamera* camera, float dt) override { UpdateSide().Update(camera, dt); }
  void Render(ORV::CRenderDevice* device, const ORV::CCamera* camera) override { RenderSide().Render(device, camera); }
  bool SynchronizeMT() override {
    UpdateSide() = RenderSide();
    return false;
  }
  ORV::AfterFXBase* GetEngineEffect() const override { return m_aCopies[0].GetEffect(); }

 protected:
  C m_aCopies[2];
};

}  // namespace RenderLib
