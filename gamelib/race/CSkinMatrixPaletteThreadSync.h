// CSkinMatrixPaletteThreadSync and CSkinMatrixPaletteLODThreadSync: the
// synchronisation jobs that hand a skinned model's bone palette from the
// update side to the render side. The job keeps a palette of its own, sized
// as the model's when it is made; the owner compiles the model's skeleton
// into it on the update side (the model's own compile at the render pass is
// off), and at the synchronisation point the job copies it into the model,
// which the render pass then lends to the device or skins with. The copy
// reuses the model's storage, so nothing is allocated per frame. The job
// stays registered until its owner removes it; it does not hold the model.
#pragma once

#include "engine/runtime/ThreadSync.h"
#include "engine/scene/AnimatedLODModel3d.h"
#include "engine/scene/AnimatedModel3d.h"
#include "orv/GMatrix.h"
#include "orv/GrowableArray.h"

template <class Model>
class TSkinMatrixPaletteThreadSync : public ORV::SyncPointJob {
 public:
  // After the model matrices (4), the helmet (7) and the cockpit (8).
  enum { kPriority = 9 };
  explicit TSkinMatrixPaletteThreadSync(Model* model) : ORV::SyncPointJob(kPriority), m_pModel(model) {
    if (model) m_aPalette = model->GetSkinMatrixPalette();
  }

  // Update side: what the owner compiles into.
  ORV::CGrowableArray<ORV::GMatrix>& GetPalette() { return m_aPalette; }

  bool SynchronizeMT() override {
    if (m_pModel) m_pModel->SetSkinMatrixPalette(m_aPalette);
    return false;
  }

 private:
  Model* m_pModel;
  ORV::CGrowableArray<ORV::GMatrix> m_aPalette;
};

using CSkinMatrixPaletteThreadSync = TSkinMatrixPaletteThreadSync<ORV::CAnimatedModel3d>;
using CSkinMatrixPaletteLODThreadSync = TSkinMatrixPaletteThreadSync<ORV::AnimatedLODModel3d>;
