/*
 * Switches a race world into its starting-grid state and back, and writes stored parameters into
 * the grid scene's materials. SetOwner has to come before Initialize, which mutes the race sounds
 * and puts a CGameWorld owner into grid shadows. Release writes the stored material values back,
 * undoes those two steps for such an owner and then drops it. Owner and grid scene are each held
 * by one reference.
 */
#include "gamelib/racerender/worlds/CRaceGridWorld.h"

#include <cmath>

#include "engine/render/INGMaterial.h"
#include "engine/render/MaterialParamsInfo.h"
#include "engine/scene/Mesh.h"
#include "gamelib/racerender/worlds/CGameWorld.h"
#include "gamelib/racerender/worlds/RaceRenderClassIds.h"
#include "libs/sound/CKD_AudioManager.h"
#include "libs/sound/CKD_Mixer.h"
#include "orv/ClassIds.h"
#include "orv/Hash.h"
#include "orv/Memory.h"

namespace ORV {

namespace {

// The mixer categories of the race: effects, engines, ambience, crowd.
constexpr int kGridRaceSoundCategories[] = {1, 3, 4, 5};

// Maps 0..1 to a byte with rounding: 0.5 gives 128 (127.5 plus 0.5, cut off). The negated test
// also sends NaN to 0, and values of 1 or more stop at 255, so the cast stays in range.
uint8_t GridColourByte(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return 255;
  return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

}  // namespace

CRaceGridWorld::~CRaceGridWorld() {
  // Release runs while the grid scene is still held, because it writes the stored parameters back
  // into that scene's materials.
  Release();
  SetGridScene(nullptr);
}

CWorld* CRaceGridWorld::Create() { return GMemNew<CRaceGridWorld>(gmem, __FILE__, __LINE__, __func__); }

unsigned CRaceGridWorld::GetClassId() const { return RaceRender::ClassId::CRaceGridWorld; }

void CRaceGridWorld::SetOwner(CWorld* owner) {
  // Taking the new reference before dropping the old one keeps the world alive when the same owner
  // is set again.
  if (owner) owner->AddRef();
  if (m_pOwner) m_pOwner->Release();
  m_pOwner = owner;
}

void CRaceGridWorld::SetGridScene(CWorld* scene) {
  if (scene) scene->AddRef();
  if (m_pGridScene) m_pGridScene->Release();
  m_pGridScene = scene;
}

void CRaceGridWorld::SetRaceSoundCategoriesEnabled(bool enabled) {
  CKD_AudioManager* audio = CKD_AudioManager::GetInstance();
  CKD_Mixer* mixer = audio ? audio->GetMixer() : nullptr;
  if (!mixer) return;
  for (int category : kGridRaceSoundCategories) mixer->SetCategoryEnabled(category, enabled);
}

eWorldResult CRaceGridWorld::Initialize() {
  if (m_bInitialised) return eWorldResult_Success;
  if (!m_pOwner) return eWorldResult_Failure;
  SetRaceSoundCategoriesEnabled(false);
  m_bInitialised = CGenericWorld::Initialize() == eWorldResult_Success;
  if (auto* race = dynamic_cast<CGameWorld*>(m_pOwner)) race->SetShadowMode(CGameWorld::SHADOW_GRID);
  return eWorldResult_Success;
}

void CRaceGridWorld::Release() {
  if (!m_pOwner) return;
  ApplyMaterialParams(nullptr, nullptr);
  if (auto* race = dynamic_cast<CGameWorld*>(m_pOwner)) {
    race->SetShadowMode(CGameWorld::SHADOW_NORMAL);
    m_bInitialised = false;
    SetRaceSoundCategoriesEnabled(true);
  }
  SetOwner(nullptr);
}

void CRaceGridWorld::ApplyMaterialParams(const GColor* colour, const float* scale) {
  if (!m_pGridScene || m_aMaterialParams.empty()) return;
  const auto colourId = static_cast<eInternalMaterialParam>(PARAM_COLOUR);
  const auto scalarId = static_cast<eInternalMaterialParam>(PARAM_SCALAR);
  CObjects3dManager& objects = m_pGridScene->GetObjects3dManager();
  for (unsigned o = 0; o < objects.GetSize(); ++o) {
    const CObject3d* object = objects.GetAt(o);
    const CGrowableArray<CMesh*>* meshes = object ? object->GetMeshArray() : nullptr;
    if (!meshes) continue;
    for (unsigned m = 0; m < meshes->size(); ++m) {
      CMesh* mesh = (*meshes)[m];
      auto* material = mesh ? dynamic_cast<INGMaterial*>(mesh->GetMaterial()) : nullptr;
      if (!material || material->GetClassId() != ClassId::NGEffectMaterial) continue;
      const uint64_t key = material->GetId().GetNameHash();
      for (const SMaterialParams& set : m_aMaterialParams) {
        // Materials are matched by the 64-bit hash of the set's name. Sets are applied in list
        // order, so with two for the same material the later values stand.
        if (Hash64(set.m_sMaterial.c_str()) != key) continue;
        if (colour && material->GetHandle(colourId) != 0xFFFFFFFFu) material->SetColorParam(colourId, *colour);
        for (const SParam& p : set.m_aParams) {
          if (p.m_iKind == PARAM_COLOUR && !colour && material->GetHandle(colourId) != 0xFFFFFFFFu)
            material->SetColorParam(colourId, GColor(GridColourByte(p.m_afValue[0]), GridColourByte(p.m_afValue[1]),
                                                     GridColourByte(p.m_afValue[2]), GridColourByte(p.m_afValue[3])));
          // The scale acts as a percentage and its sign is dropped: a scale of -50 on a stored 2.0
          // writes 1.0. Without a scale the stored value goes in as it is.
          if (p.m_iKind == PARAM_SCALAR && material->GetHandle(scalarId) != 0xFFFFFFFFu)
            material->SetFloatParam(scalarId, scale ? std::fabs(*scale) / 100.0f * p.m_afValue[0] : p.m_afValue[0]);
        }
      }
    }
  }
}

}  // namespace ORV
