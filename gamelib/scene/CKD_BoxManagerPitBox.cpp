// The pit box (mode 2): the team's garage and textures, and the crew of
// four in one drawn variant, dressed in the team's colours.
#include <cstdio>

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/scene/Object3d.h"
#include "gamelib/renderlib/MaterialTextures.h"
#include "gamelib/scene/CKD_BoxManager.h"
#include "gamelib/scene/CRaceResourceHelper.h"
#include "gamelib/scene/IKD_MenuWorldOps.h"
#include "gamelib/scene/SceneLookups.h"
#include "gamelib/vehicles/rider/RiderCharacter.h"
#include "libs/physics/PhysicsMath.h"
#include "orv/Hash.h"
#include "orv/Report.h"

// The order matters: dummies, crew animators and the sun light are looked up by name in m_pWorld,
// so the files that bring them are loaded first. Nothing happens when the box is already up or
// there is no world.
void CKD_BoxManager::LoadBox() {
  if (m_iMode == MODE_BOX || !m_pWorld) return;
  if (m_iMode == MODE_PADDOCK) UnloadPaddockShow();
  if (m_iMode == MODE_PODIUM) UnloadPodium();
  if (HoldLoad(MODE_BOX)) return;
  BeginSceneLoad("Data\\RenderPipeline_Box.rpl", "Box\\Box_env.env");
  PrepareSceneObjects();
  // The face file goes with the box's files, released with them.
  LoadRiderFace(m_pWorld, m_pRider, m_aiBoxFiles);
  LoadBoxModels();
  CRaceResourceHelper::ResolveDummyObjects(m_aBoxDummies, m_pWorld);
  LoadStaff();
  // Slots 2 to 5 hold the crew's animators, filled by LoadStaff; a slot is null when its animator
  // was not found.
  for (int i = 2; i < 6; ++i)
    if (m_apBoxAnimators[i]) m_apBoxAnimators[i]->Play(1);
  if (m_pCameras) m_pCameras->SetScene(1);
  static const char* const kScenes[][2] = {{"Shadowmap", "Shadowmap"}, {"Envmap", "Envmap"}, {"BoxScene", "BoxScene"}};
  CreateScenes(kScenes, 3);
  WorldOps().SetupSunLight(m_pWorld, "SunLight@Box");
  m_bRiderChanged = m_bTeamChanged = m_bShown = true;
  m_iMode = MODE_BOX;
}

// Handles are stored at their model's index in m_aBoxModels: 0 and 1 here, 2 to 9 in LoadStaff.
// Both files must be in before the dressing loop, which finds objects and team textures by name.
void CKD_BoxManager::LoadBoxModels() {
  CRaceResourceHelper& r = Resources();
  m_aiBoxFiles[0] = r.LoadModelFile(m_aBoxModels[0].Path().c_str(), m_pWorld);
  const SModelFile& textures = m_aBoxModels[1];
  const std::string path = AppendTeamNumber(textures.folder + "\\" + textures.name) + ".bin";
  m_aiBoxFiles[1] = r.LoadTextureFile(path.c_str(), m_pWorld);
  for (const SDressing& d : m_aBoxDressing) {
    ORV::CObject3d* object = SceneLook::FindObject(m_pWorld, d.object.c_str());
    const ORV::ITexture* texture = SceneLook::FindTexture(m_pWorld, AppendTeamNumber(d.texture));
    RenderLib::SetTreeMaterialTextures(object, texture, nullptr, nullptr, d.material.c_str());
  }
}

// Works in three steps: the animation files, then the team's models, then the textures, applied
// under names that carry the drawn variant. One draw serves all four men, so their animation files
// share a number.
void CKD_BoxManager::LoadStaff() {
  CRaceResourceHelper& r = Resources();
  int32_t seed = NextSeed();
  // A draw of 0.5 gives 0.5 * 3 + 1 = 2.5, cut to 2, so the suffix is "02". The clamp covers a
  // draw of 1.
  m_iCrewVariant = static_cast<int32_t>(Ran0(seed) * 3.0f + 1.0f);
  if (m_iCrewVariant > 3) m_iCrewVariant = 3;
  char variant[32];  // room for any int
  std::snprintf(variant, sizeof variant, "%02d", m_iCrewVariant);
  // Crew order: mechanic, tyre man, telemetry man, engineer.
  std::string animations[4];
  // A copy, because the loop below appends this load's suffixes to the names; on the member they
  // would pile up with each load.
  std::vector<SDressing> dressing = m_aCrewDressing;
  for (int c = 0; c < 4; ++c) {
    const SModelFile& entry = m_aBoxModels[static_cast<size_t>(2 + c)];
    animations[c] = entry.name + variant;
    const std::string path = entry.folder + "\\" + animations[c] + ".bin";
    m_aiBoxFiles[static_cast<size_t>(2 + c)] = r.LoadModelFile(path.c_str(), m_pWorld);
    dressing[static_cast<size_t>(c)].object += "@" + animations[c];
    dressing[static_cast<size_t>(c)].material += "@" + animations[c];
  }
  for (int c = 0; c < 4; ++c) {
    ORV::CAnimator* a = SceneLook::FindAnimatorById(m_pWorld, ORV::Hash64(animations[c].c_str()));
    // The new reference is taken before the slot's old one goes, so an animator that is already in
    // the slot survives the swap.
    if (a) a->AddRef();
    if (m_apBoxAnimators[2 + c]) m_apBoxAnimators[2 + c]->Release();
    m_apBoxAnimators[2 + c] = a;
  }
  // The tyre man wears the mechanic's model.
  for (int entry : {7, 9, 8, 6}) {
    const SModelFile& model = m_aBoxModels[static_cast<size_t>(entry)];
    const std::string path = model.folder + "\\" + AppendTeamNumber(model.name) + ".bin";
    m_aiBoxFiles[static_cast<size_t>(entry)] = r.LoadModelFile(path.c_str(), m_pWorld);
  }
  const std::string& mechanic = animations[0];
  const std::string& tyres = animations[1];
  const std::string& telemetry = animations[2];
  const std::string& engineer = animations[3];
  // The telemetry man's headset shares the tyre man's material prefix.
  const std::string accessories[8] = {
      "cuffia_meccanico@" + mechanic, "gomma_meccanico@" + mechanic, "cuffia_ingegnere@" + engineer,
      "gomma_ingegnere@" + engineer,  "cuffia_gommista@" + tyres,    "gomma_gommista@" + tyres,
      "cuffia_gommista@" + telemetry, "gomma_telemetrista@" + telemetry};
  const std::string skins[4] = {"pelle_meccanico@" + mechanic, "pelle_ingegnere@" + engineer,
                                "pelle_gommista@" + tyres, "pelle_telemetrista@" + telemetry};
  // Each body is tried with all four skin names and all eight accessory names. The part after the
  // "@" ties a name to one crew member's animation, so no table of who wears what is needed. Skins
  // take the team texture, accessories the "amenita" one.
  for (const SDressing& d : dressing) {
    ORV::CObject3d* body = SceneLook::FindObject(m_pWorld, d.object.c_str());
    if (body) {
      body->AddRef();
      m_apCrewBodies.push_back(body);
    }
    const std::string teamName = AppendTeamNumber(d.texture);
    const std::string accessoryName = AppendTeamNumber("amenita");
    const ORV::ITexture* team = SceneLook::FindTexture(m_pWorld, teamName);
    const ORV::ITexture* accessory = SceneLook::FindTexture(m_pWorld, accessoryName);
    if (!team || !accessory) ORV::Report("%s or %s: Not Found!\n\n", d.texture.c_str(), accessoryName.c_str());
    RenderLib::SetTreeMaterialTextures(body, team, nullptr, nullptr, d.material.c_str());
    for (const std::string& skin : skins) RenderLib::SetTreeMaterialTextures(body, team, nullptr, nullptr, skin.c_str());
    for (const std::string& a : accessories)
      RenderLib::SetTreeMaterialTextures(body, accessory, nullptr, nullptr, a.c_str());
  }
}

// Clears the world at once but leaves files and references to ReleaseBoxResources, behind the
// pending flag. A held box load is cancelled even when another mode is up.
void CKD_BoxManager::UnloadBox() {
  if (m_iHeldMode == MODE_BOX) m_iHeldMode = MODE_NONE;
  if (m_iMode != MODE_BOX) return;
  AttachSelectedBikeGraphics();
  // The faces' holder goes now (it is never drawn): the next scene fills
  // one of its own before the deferred release below runs.
  ReleaseRiderWorld();
  m_bBoxReleasePending = true;
  WorldOps().ClearWorld(m_pWorld);
  m_iMode = MODE_NONE;
}

// Also drops the preloaded objects and rider parts that the paddock's release handles. Pointers
// are nulled and lists cleared, so whichever release runs second does not drop a reference twice.
void CKD_BoxManager::ReleaseBoxResources() {
  for (int32_t& h : m_aiBoxFiles) Resources().ReleaseWorld(h);
  // Reset to one zero per model entry, not to empty: the loaders write by index and need the slots
  // to exist.
  m_aiBoxFiles.assign(m_aBoxModels.size(), 0);
  for (ORV::CAnimator*& a : m_apBoxAnimators)
    if (a) {
      a->Release();
      a = nullptr;
    }
  for (ORV::CObject3d* o : m_apCrewBodies) o->Release();
  m_apCrewBodies.clear();
  CRaceResourceHelper::DropDummyObjects(m_aBoxDummies);
  for (ORV::CObject3d* o : m_apPreloaded) o->Release();
  m_apPreloaded.clear();
  if (m_pRiderAnimator) {
    m_pRiderAnimator->Release();
    m_pRiderAnimator = nullptr;
  }
  if (m_pRiderAnimation) {
    m_pRiderAnimation->Release();
    m_pRiderAnimation = nullptr;
  }
  if (m_pRiderCharacter) m_pRiderCharacter->ReleaseResources();
}
