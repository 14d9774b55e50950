// The paddock show (mode 1): paddock model, crowd, umbrella girls, every
// rider's face, cups, blackboard and the turning platform.
#include <cstdio>

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/scene/GenericWorld.h"
#include "engine/scene/Object3d.h"
#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/roster/CDB_Track.h"
#include "gamelib/renderlib/MaterialTextures.h"
#include "gamelib/scene/CKD_BoxManager.h"
#include "gamelib/scene/CRaceResourceHelper.h"
#include "gamelib/scene/IKD_MenuWorldOps.h"
#include "gamelib/scene/SceneLookups.h"
#include "gamelib/vehicles/rider/RiderCharacter.h"
#include "libs/physics/PhysicsMath.h"
#include "orv/Hash.h"

namespace {

// One crowd group: the letter goes into its file name, and variants counts its numbered files from
// 01 up. Variant n reads model entry n + 1 and LoadCrowd stops at entry 4, so three variants is
// the limit.
struct SPaddockCrowdGroup {
  const char* letter;
  int32_t variants;
};
constexpr SPaddockCrowdGroup kPaddockCrowd[] = {{"A", 1}, {"B", 1},  {"C", 2}, {"D", 2}, {"DJ", 1},
                                                {"E", 3}, {"F", 3},  {"G", 2}, {"H", 1}, {"J", 2},
                                                {"K", 2}, {"L", 2},  {"M", 3}, {"N", 3}};

// Takes a reference for the list, so the animator outlives the temporary world it was loaded in;
// ReleasePaddockResources gives that reference back. A null animator is ignored, so a girl without
// one does no harm.
void PaddockTakeAnimator(std::vector<ORV::CAnimator*>& list, ORV::CAnimator* animator) {
  if (!animator) return;
  animator->AddRef();
  animator->Play(1);
  list.push_back(animator);
}

// Passes all seven resource lists in one call, so meshes, materials, textures and animations
// travel with the objects that use them. The source world stays the caller's to release.
void PaddockHand(ORV::CWorld* from, ORV::CWorld* to) {
  if (!from || !to) return;
  to->TransferResources(&from->GetObjects3dManager(), &from->GetAlphaObjects3dManager(), &from->GetMeshManager(),
                        &from->GetMaterialManager(), &from->GetTextureManager(), &from->GetAnimationManager(),
                        &from->GetAnimatorManager());
}

}  // namespace

// Leaves whichever other scene is up, then builds the paddock. The model must come before the
// dummies, the girls and the cups, because their objects are looked up by name in m_pWorld.
void CKD_BoxManager::LoadPaddockShow() {
  if (m_iMode == MODE_PADDOCK || !m_pWorld) return;
  if (m_iMode == MODE_BOX) UnloadBox();
  if (m_iMode == MODE_PODIUM) UnloadPodium();
  // A true result ends the call here, with the earlier scene already unloaded and the mode not yet
  // set to the paddock.
  if (HoldLoad(MODE_PADDOCK)) return;
  BeginSceneLoad("Data\\RenderPipeline_PaddockShow.rpl", "Paddock_Show\\Paddock_Show_env.env");
  LoadPaddockModel();
  m_aiSceneFiles.push_back(Resources().LoadTextureFile(m_aPaddockModels[1].Path().c_str(), m_pWorld));
  LoadCrowd();
  if (m_pCameras) m_pCameras->SetScene(0);
  static const char* const kScenes[][2] = {{"Shadowmap", "Shadowmap"}, {"Envmap", "Envmap"}, {"PaddockShow", "Paddock"}};
  CreateScenes(kScenes, 3);
  PrepareSceneObjects();
  WorldOps().SetupSunLight(m_pWorld, "SunLight@Paddock_show");
  CRaceResourceHelper::ResolveDummyObjects(m_aPaddockDummies, m_pWorld);
  LoadAllRiderFaces();
  LoadPaddockUmbrellaGirls();
  RefreshCups();
  m_iMode = MODE_PADDOCK;
  // Rider, team and track all count as changed for the new scene, whatever state the last one left
  // the flags in.
  m_bRiderChanged = m_bTeamChanged = m_bTrackChanged = m_bPlatformTurning = m_bShown = true;
}

// Loads into a temporary world first, so its animator list holds just this file's animators and
// they can be sorted before everything moves to m_pWorld.
void CKD_BoxManager::LoadPaddockModel() {
  ORV::CWorld* temporary = ORV::CGenericWorld::Create();
  if (!temporary) return;
  m_aiSceneFiles.push_back(Resources().LoadModelFile(m_aPaddockModels[0].Path().c_str(), temporary));
  // The paddock's own animator stays still; every other one loops.
  const uint64_t still = ORV::Hash64("Paddock_Show");
  const ORV::CWorldAnimatorList& animators = temporary->GetAnimatorManager();
  for (unsigned i = 0; i < animators.GetSize(); ++i) {
    ORV::Object* o = animators.GetAt(i);
    if (!o || o->GetClassId() != ORV::ClassId::CAnimator) continue;
    auto* a = static_cast<ORV::CAnimator*>(o);
    if (a->GetId().GetNameHash() != still) PaddockTakeAnimator(m_apPaddockAnimators, a);
  }
  PaddockHand(temporary, m_pWorld);
  temporary->Release();
}

void CKD_BoxManager::LoadCrowd() {
  int32_t seed = NextSeed();
  for (const SPaddockCrowdGroup& g : kPaddockCrowd) {
    const float c = Ran0(seed);
    // For draws from 0 up to 1, i runs from 2 to variants + 1: it is the model entry, and i - 1 is
    // the file number. For group E with c = 0.5, 0.5 * 3 + 2 = 3.5 gives i = 3, so entry 3 and a
    // name ending in E02. The clamp covers a draw that reaches 1.
    int32_t i = static_cast<int32_t>(c * static_cast<float>(g.variants) + 2.0f);
    if (i > g.variants + 1) i = g.variants + 1;
    const SModelFile& entry = m_aPaddockModels[static_cast<size_t>(i < 4 ? i : 4)];
    char path[256];
    std::snprintf(path, sizeof path, "%s\\%s%s%02d.bin", entry.folder.c_str(), entry.name.c_str(), g.letter, i - 1);
    ORV::CWorld* temporary = ORV::CGenericWorld::Create();
    if (!temporary) continue;
    m_aiSceneFiles.push_back(Resources().LoadModelFile(path, temporary));
    PaddockHand(temporary, m_pWorld);
    const ORV::CWorldAnimatorList& animators = temporary->GetAnimatorManager();
    for (unsigned k = 0; k < animators.GetSize(); ++k)
      if (ORV::Object* o = animators.GetAt(k); o && o->GetClassId() == ORV::ClassId::CAnimator)
        PaddockTakeAnimator(m_apPaddockAnimators, static_cast<ORV::CAnimator*>(o));
    temporary->Release();
  }
}

// Sets up four girls in m_pUmbrellaWorld, which is kept across the passes and handed to m_pWorld
// after each finished girl. One variant from 1 to 3 is drawn for the whole set, so the four files
// share a number.
void CKD_BoxManager::LoadPaddockUmbrellaGirls() {
  int32_t seed = NextSeed();
  m_iUmbrellaVariant = static_cast<int32_t>(Ran0(seed) * 3.0f) + 1;
  if (m_iUmbrellaVariant > 3) m_iUmbrellaVariant = 3;
  if (!m_pUmbrellaWorld) m_pUmbrellaWorld = ORV::CGenericWorld::Create();
  if (!m_pUmbrellaWorld) return;
  const std::vector<GCharacter3D::Character3D>& girls = Resources().GetUmbrellaCharacters();
  for (unsigned k = 0; k < 4; ++k) {
    const SModelFile& entry = m_aPaddockModels[9 + k];
    char path[256];
    std::snprintf(path, sizeof path, "%s%s%02d.bin", entry.folder.c_str(), entry.name.c_str(), m_iUmbrellaVariant);
    const int32_t handle = Resources().LoadModelFile(path, m_pUmbrellaWorld);
    m_aiSceneFiles.push_back(handle);
    // The paddock's girls are copies of the race's: moving, hiding and
    // re-animating them here must not change the girls of the grid.
    GCharacter3D::Character3D girl;
    char model[16];
    std::snprintf(model, sizeof model, "Umbrella%02u", k + 1);
    if (k >= girls.size() ||
        !CRaceResourceHelper::CopyUmbrellaGirl(girls[k], model, "paddock", *m_pUmbrellaWorld, girl))
      continue;
    // Each girl stands at her own place of the paddock (girl 1's is on the
    // platform); a paddock without it leaves her at the scene's origin.
    ORV::GMatrix place;
    char name[48];
    std::snprintf(name, sizeof name, kGirlPlaceFormat, k);
    if (ORV::CObject3d* spot = SceneLook::FindObject(m_pWorld, name)) {
      spot->UpdateWorldMatrixCache();
      place = spot->GetWorldMatrix();
    }
    girl.SetTransform(place);
    // Everything is shown first and the umbrella hidden afterwards; the other order would undo the
    // hiding.
    girl.ShowAllNodes();
    ORV::CObject3d* umbrella = girl.GetNodeById(1);
    if (k == 1) {
      m_oPlatformGirl = girl;
    } else if (umbrella) {
      umbrella->SetFlags(ORV::CObject3d::FLAG_HIDDEN, ~0u);
    }
    // Girls 0 and 1 hold their umbrellas, girls 2 and 3 do not: only the
    // first umbrella is listed in the world (the platform carries the
    // second).
    if (umbrella && k != 0) m_pUmbrellaWorld->GetObjects3dManager().RemoveHierarchy(umbrella);
    if (k == 0 && umbrella) umbrella->SetFlags(0, ~ORV::CObject3d::FLAG_HIDDEN);
    if (ORV::CAnimator* animator = girl.GetAnimator()) {
      animator->RemoveAllAnimation();
      // Slot k is read as the animation from girl k's file. That relies on each file adding one
      // animation, in order, to a world that started empty. A slot past the end leaves her without
      // an animation.
      ORV::Object* animation = k < m_pUmbrellaWorld->GetAnimationManager().GetSize()
                                   ? m_pUmbrellaWorld->GetAnimationManager().GetAt(k)
                                   : nullptr;
      if (animation && animation->GetClassId() == ORV::ClassId::CAnimation)
        animator->AddAnimation(static_cast<ORV::CAnimation*>(animation), 1.0f);
    }
    PaddockHand(m_pUmbrellaWorld, m_pWorld);
    SceneLook::SetAllHidden(m_pUmbrellaWorld->GetObjects3dManager(), false);
    PaddockTakeAnimator(m_apPaddockAnimators, girl.GetAnimator());
    m_aPaddockGirls[k] = girl;
  }
}

void CKD_BoxManager::LoadAllRiderFaces() {
  for (uint32_t i = 0; i < m_uRiderCount; ++i) LoadRiderFace(m_pWorld, m_pDatabase->GetRider(i), m_aiSceneFiles);
}

// Shows as well as hides, so a repeated call follows a lock that changed either way. Cups with no
// model name, or whose model is not found, are skipped.
void CKD_BoxManager::RefreshCups() {
  std::vector<IKD_BoxDatabase::SCup> cups;
  m_pDatabase->GetCups(cups);
  for (const IKD_BoxDatabase::SCup& cup : cups) {
    if (!cup.model || !*cup.model) continue;
    ORV::CObject3d* object = SceneLook::FindObject(m_pWorld, cup.model);
    if (!object) continue;
    if (cup.locked)
      SceneLook::HideObjectTree(object);
    else
      SceneLook::ShowObjectTree(object);
  }
}

// The board is looked up once and held by a reference until ReleasePaddockResources. Without a
// track, or with a track that names no texture set, it keeps the picture it has.
void CKD_BoxManager::ApplyBlackboard() {
  static const char* const kBlackboard = "Blackboard@Paddock_Show";
  if (!m_pBlackboard) {
    m_pBlackboard = SceneLook::FindObject(m_pWorld, kBlackboard);
    if (!m_pBlackboard) return;
    m_pBlackboard->AddRef();
  }
  if (!m_pTrack || !m_pTrack->m_pcTextureSet) return;
  const ORV::ITexture* picture = SceneLook::FindTexture(m_pWorld, m_pTrack->m_pcTextureSet);
  RenderLib::SetTreeMaterialTextures(m_pBlackboard, picture, nullptr, nullptr, kBlackboard);
}

// Turns by a step, not to an angle: the rotation is multiplied onto the current local matrix, so
// two calls with 10 leave the platform 20 degrees further on. The chassis and the platform are
// looked up on first use, and nothing turns until both are found.
void CKD_BoxManager::TurnPlatform(float degrees) {
  if (!m_pChassis) {
    m_pChassis = SceneLook::FindObject(m_pWorld, "chassis@Paddock_Show");
    if (m_pChassis) m_pChassis->AddRef();
  }
  if (!m_pPlatform) {
    m_pPlatform = SceneLook::FindObject(m_pWorld, kPlatformName);
    if (m_pPlatform) {
      m_pPlatform->AddRef();
      if (m_pChassis && !m_pChassis->GetParent()) {
        // Saved before the first turn, because each turn overwrites the local matrix.
        m_mPlatformStart = m_pPlatform->GetLocalMatrix();
        m_pPlatform->AddChildInPosition(m_pChassis);
      }
      // The girl on the platform turns with it, her umbrella with her.
      for (int32_t node = 0; node < 2; ++node) {
        ORV::CObject3d* girl = m_oPlatformGirl.GetNodeById(node);
        if (girl && !girl->GetParent()) m_pPlatform->AddChildInPosition(girl);
      }
    }
  }
  if (!m_pChassis || !m_pPlatform) return;
  ORV::GMatrix rotation;
  rotation.BuildRotationDeg(0.0f, degrees, 0.0f);
  const bool current = m_pPlatform->IsWorldMatrixValid();
  m_pPlatform->GetLocalMatrixForEdit() = rotation * m_pPlatform->GetLocalMatrix();
  if (current) m_pPlatform->ExecNotifyMatrixChanged();
}

// Sets flags without moving anything: the platform keeps its angle here and the reset is left
// pending. It does nothing until TurnPlatform has found both objects.
void CKD_BoxManager::StopPlatform() {
  if (!m_pChassis || !m_pPlatform) return;
  m_bPlatformTurning = false;
  m_bPlatformResetPending = true;
}

// Unloads in two stages: the world is cleared now, while files and references wait for
// ReleasePaddockResources behind the pending flag. A held paddock load is cancelled even when
// another mode is up.
void CKD_BoxManager::UnloadPaddockShow() {
  if (m_iHeldMode == MODE_PADDOCK) m_iHeldMode = MODE_NONE;
  if (m_iMode != MODE_PADDOCK) return;
  AttachSelectedBikeGraphics();
  m_bPlatformTurning = false;
  // The faces' holder goes now (it is never drawn): the next scene fills
  // one of its own before the deferred release below runs.
  ReleaseRiderWorld();
  m_bPaddockReleasePending = true;
  WorldOps().ClearWorld(m_pWorld);
  // The selection goes back to the race's rider and his team, quietly.
  CDB_Pilot* rider = m_pDatabase->GetSelectedRider();
  SetBike(rider);
  if (rider) SelectTeam(rider->m_poTeam);
  // Cleared after the two selections above, so that a change flagged by them does not carry over.
  m_bRiderChanged = m_bTeamChanged = false;
  m_iMode = MODE_NONE;
}

void CKD_BoxManager::ReleasePaddockResources() {
  for (int32_t& h : m_aiSceneFiles) Resources().ReleaseWorld(h);
  m_aiSceneFiles.assign(1, 0);
  for (ORV::CAnimator* a : m_apPaddockAnimators) {
    // Release drops just this list's reference, so the animations come off first in case the
    // animator is still held elsewhere.
    a->RemoveAllAnimation();
    a->Release();
  }
  m_apPaddockAnimators.clear();
  CRaceResourceHelper::DropDummyObjects(m_aPaddockDummies);
  for (ORV::CObject3d* o : m_apPreloaded) o->Release();
  m_apPreloaded.clear();
  if (m_pRiderAnimator) {
    m_pRiderAnimator->Release();
    m_pRiderAnimator = nullptr;
  }
  // Nulling these makes ApplyBlackboard and TurnPlatform look the objects up afresh in the next
  // paddock.
  for (ORV::CObject3d** o : {&m_pBlackboard, &m_pChassis, &m_pPlatform})
    if (*o) {
      (*o)->Release();
      *o = nullptr;
    }
  if (m_pUmbrellaWorld) {
    m_pUmbrellaWorld->Release();
    // The next load then creates a new umbrella world, whose animation slots the girls' setup
    // again counts from 0.
    m_pUmbrellaWorld = nullptr;
  }
  if (m_pRiderCharacter) m_pRiderCharacter->ReleaseResources();
  m_oPlatformGirl.ReleaseResources();
  for (GCharacter3D::Character3D& girl : m_aPaddockGirls) girl.ReleaseResources();
  if (m_pRiderAnimation) {
    m_pRiderAnimation->Release();
    m_pRiderAnimation = nullptr;
  }
}
