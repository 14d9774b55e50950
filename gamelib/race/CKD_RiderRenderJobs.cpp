/*
 * Builds a new synchronisation job for one rider, choosing its type and inputs by kind. The jobs
 * are tied to the rider's models and buffers instead of copying them, so their lifetimes depend on
 * each other.
 */
#include "gamelib/race/CKD_RiderRenderJobs.h"

#include "engine/scene/AnimatedLODModel3d.h"
#include "engine/scene/LODModel3d.h"
#include "gamelib/race/CHelmetMatrix.h"
#include "gamelib/race/CModelMatrix.h"
#include "gamelib/race/CSkinMatrixPaletteThreadSync.h"
#include "gamelib/vehicles/rider/CKD_RiderComponent.h"
#include "orv/Memory.h"

namespace {
// With the bikes' part matrices, before the helmet (CHelmetMatrix).
constexpr int32_t kRiderModelPriority = 4;
}  // namespace

ORV::ThreadSync* CreateRiderRenderJob(eKD_RiderJob kind, CKD_RiderComponent& rider) {
  switch (kind) {
    case KD_RIDER_JOB_MODEL:
      if (!rider.GetRiderModel()) return nullptr;
      // The job stores the address of m_mBody, so the rider has to stay alive for as long as the
      // job can synchronise. The null skip flag makes it copy the matrix every time.
      if (auto* job = ORV::GMemNew<CModelMatrix>(ORV::gmem, __FILE__, __LINE__, __func__, rider.GetRiderModel(),
                                                 &rider.m_mBody, nullptr)) {
        job->SetPriority(kRiderModelPriority);
        return job;
      }
      return nullptr;
    case KD_RIDER_JOB_HELMET:
      if (!rider.GetHelmetModel()) return nullptr;
      return ORV::GMemNew<CHelmetMatrix>(ORV::gmem, __FILE__, __LINE__, __func__, rider.GetHelmetModel(),
                                         rider.GetRiderModel(), rider.GetHeadBone(), rider.GetHeadCorrection());
    case KD_RIDER_JOB_PALETTE:
      if (!rider.GetRiderModel()) return nullptr;
      if (auto* job = ORV::GMemNew<CSkinMatrixPaletteLODThreadSync>(ORV::gmem, __FILE__, __LINE__, __func__,
                                                                    rider.GetRiderModel())) {
        // The palette belongs to the job while the rider writes into it, so the job must not go
        // away while the rider can still compile a pose.
        rider.SetSkinPaletteBuffer(&job->GetPalette());
        return job;
      }
      return nullptr;
    default:
      return nullptr;
  }
}
