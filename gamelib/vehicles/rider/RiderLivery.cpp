// The rider's livery and fade: materials of his own for the parts the race
// copied from the shared model, the suit painted in the colours of his
// suit paintwork, and the alpha that fades him with his bike.
#include <cstdlib>

#include "engine/render/Material.h"
#include "engine/scene/AnimatedLODModel3d.h"
#include "engine/scene/LODModel3d.h"
#include "engine/scene/Mesh.h"
#include "gamelib/vehicles/rider/CKD_RiderComponent.h"
#include "gamelib/vehicles/vehicle/OwnLodMaterials.h"
#include "orv/ClassIds.h"
#include "orv/GrowableArray.h"

namespace rider_livery {

// The model's suit colours: the main one and the trim.
constexpr uint32_t kModelSuitMain = 0xFFE6E6EAu;
constexpr uint32_t kModelSuitTrim = 0xFF202028u;

// The suit paintworks: main colour and trim.
constexpr uint32_t kSuits[][2] = {
    {0xFFC8281Eu, 0xFF202028u}, {0xFF1E50C8u, 0xFFE6E6EAu}, {0xFFE6C81Eu, 0xFF181818u},
    {0xFF1E9646u, 0xFFE6E6EAu}, {0xFFE6E6EAu, 0xFF202028u}, {0xFFE6781Eu, 0xFF202028u},
    {0xFF78329Bu, 0xFFE6E6EAu}, {0xFF202028u, 0xFFC8281Eu},
};
constexpr int32_t kSuitCount = static_cast<int32_t>(sizeof kSuits / sizeof kSuits[0]);

}  // namespace rider_livery

using namespace rider_livery;

void CKD_RiderComponent::SuitColours(int32_t paintwork, uint32_t& main, uint32_t& trim) {
  const int32_t i = static_cast<int32_t>(std::abs(static_cast<long>(paintwork)) % kSuitCount);
  main = kSuits[i][0];
  trim = kSuits[i][1];
}

void CKD_RiderComponent::MakeOwnMaterials() {
  m_bOwnMaterials = true;
  ForEachRiderObject([this](ORV::CObject3d* o) {
    // The skinned model draws nothing itself; its parts and the helmet's
    // are level-of-detail models.
    if (o->GetClassId() != ORV::ClassId::CLODModel3d) return;
    auto* model = static_cast<ORV::CLODModel3d*>(o);
    // Out of memory: the part keeps the shared materials.
    if (!OwnLodMaterials(model)) return;
    for (unsigned l = 0; l < model->GetNumLODs(); ++l) {
      ORV::CGrowableArray<ORV::CMesh*> meshes;
      model->GetLODMeshes(l, meshes);
      for (unsigned m = 0; m < meshes.size(); ++m) {
        ORV::CMaterial* material = meshes[m]->GetMaterial();
        m_aOwnMaterials.push_back({material, material->GetDiffuse(0).Get()});
      }
    }
  });
}

void CKD_RiderComponent::ApplyLivery(int32_t suitPaintwork) {
  if (!m_bOwnMaterials) MakeOwnMaterials();
  uint32_t main = 0, trim = 0;
  SuitColours(suitPaintwork, main, trim);
  for (SOwnMaterial& m : m_aOwnMaterials) {
    const uint32_t rgb = m.built & 0x00FFFFFFu;
    uint32_t paint = m.built;
    if (rgb == (kModelSuitMain & 0x00FFFFFFu))
      paint = main;
    else if (rgb == (kModelSuitTrim & 0x00FFFFFFu))
      paint = trim;
    ORV::GColor colour(paint);
    colour.SetAlpha(static_cast<uint8_t>(((m.built >> 24) * static_cast<uint32_t>(m_iAlpha)) / 255u));
    m.material->SetDiffuse(colour, 0);
  }
}

void CKD_RiderComponent::SetAlpha(int32_t alpha) {
  m_iAlpha = alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha);
  for (SOwnMaterial& m : m_aOwnMaterials) {
    ORV::GColor colour = m.material->GetDiffuse(0);
    colour.SetAlpha(static_cast<uint8_t>(((m.built >> 24) * static_cast<uint32_t>(m_iAlpha)) / 255u));
    m.material->SetDiffuse(colour, 0);
  }
}
