// The podium (mode 3): the first three riders on their steps, two umbrella
// girls, the winner's team manager and the track's sign.
#include <cstdio>

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/scene/GenericWorld.h"
#include "engine/scene/Object3d.h"
#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/roster/CDB_Team.h"
#include "gamelib/database/roster/CDB_Track.h"
#include "gamelib/renderlib/MaterialTextures.h"
#include "gamelib/scene/CKD_BoxManager.h"
#include "gamelib/scene/CRaceResourceHelper.h"
#include "gamelib/scene/IKD_MenuWorldOps.h"
#include "gamelib/scene/SceneLookups.h"
#include "libs/physics/PhysicsMath.h"
#include "orv/Hash.h"
#include "pl/time.h"

namespace {

// Replaces the first match only and returns the text unchanged when there is none.
// "Umbrella%%position%%Anim" with "Left" becomes "UmbrellaLeftAnim"; the percent signs are matched
// as plain text, doubled as they stand in the model table.
std::string PodiumReplace(std::string text, const std::string& what, const std::string& with) {
  const size_t at = text.find(what);
  if (at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

// Pads to at least two digits: 3 gives "03", while 123 stays "123".
std::string PodiumTwoDigits(int32_t n) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

// The word must be given in lower case, since only the text is lowered, and only its letters A to
// Z.
bool PodiumContainsNoCase(const std::string& text, const char* word) {
  std::string lower = text;
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower.find(word) != std::string::npos;
}

void PodiumHand(ORV::CWorld* from, ORV::CWorld* to) {
  if (!from || !to) return;
  to->TransferResources(&from->GetObjects3dManager(), &from->GetAlphaObjects3dManager(), &from->GetMeshManager(),
                        &from->GetMaterialManager(), &from->GetTextureManager(), &from->GetAnimationManager(),
                        &from->GetAnimatorManager());
}

// The spot must not be null; callers test the dummy's object first. Its world matrix cache is
// refreshed before the read, so the character does not land on an outdated place.
void PodiumPlace(GCharacter3D::Character3D& character, ORV::CObject3d* spot) {
  SceneLook::ShowCharacter(character);
  spot->UpdateWorldMatrixCache();
  character.SetTransform(spot->GetWorldMatrix());
}

}  // namespace

// The setup methods address both tables by position, so their order is fixed. Models: 0 podium, 1
// track icons, 2 rider faces, 3 rider animations, 4 and 5 girls and their animations, 6 and 7 the
// team manager's animation and textures. Dummies: 0 to 2 riders, 3 and 4 girls, 5 team manager.
CKD_BoxManager::Podium::Podium() {
  m_aiFiles.reserve(32);
  m_aModels = {{"Podium", "bin", "Podium"},
               {"TrackIcons", "bin", "Podium"},
               {"rider_viso_", "bin", "Characters\\RiderScene"},
               {"podio_1st_rider_anim01", "bin", "Characters\\Riderscene\\anim_Podio"},
               {"Umbrella", "bin", "Characters\\Umbrella"},
               {"Umbrella%%position%%Anim", "bin", "Characters\\Umbrella\\Podium"},
               {"IngegnerePodiumAnim01", "bin", "Characters\\MeccaniciBox"},
               {"ingegnere_", "bin", "Characters\\MeccaniciBox"}};
  m_aDummies = {{"pilot1@Podium", nullptr},        {"pilot2@Podium", nullptr},
                {"pilot3@Podium", nullptr},        {"umbrella_left@Podium", nullptr},
                {"umbrella_right@Podium", nullptr}, {"team_manager@Podium", nullptr}};
}

CKD_BoxManager::Podium::~Podium() {
  CRaceResourceHelper::DropDummyObjects(m_aDummies);
  SetWorld(nullptr);
}

// The new world is referenced before the old one is released, so setting the same world again
// cannot destroy it. Null just lets go.
void CKD_BoxManager::Podium::SetWorld(ORV::CWorld* world) {
  if (world) world->AddRef();
  if (m_pWorld) m_pWorld->Release();
  m_pWorld = world;
}

// The second argument is a count, not an upper end: results run from a to a + b - 1. For (1, 3), a
// draw of 0.5 gives 1 + 1 = 2, and the last line holds a draw of 1 down to 3.
int32_t CKD_BoxManager::Podium::RandomInRange(int32_t a, int32_t b) {
  if (m_iSeed == 0) {
    pl::SystemTime t{};
    pl::GetSystemTimeUtc(&t);
    // Milliseconds since midnight UTC: 01:02:03.004 gives 3723004, and a whole day fits in 32
    // bits. Zero stands for "not seeded yet", so exact midnight is moved to 1.
    m_iSeed = ((t.hour * 3600 + t.minute * 60 + t.second) * 1000 + t.milliseconds);
    if (m_iSeed == 0) m_iSeed = 1;
  }
  int32_t n = a + static_cast<int32_t>(Ran0(m_iSeed) * static_cast<float>(b));
  return n > a + b - 1 ? a + b - 1 : n;
}

// Records the path whether or not the load succeeds, but keeps the handle only when it is not
// zero, so Release gets real handles from here.
int32_t CKD_BoxManager::Podium::Load(CRaceResourceHelper& r, const std::string& path, ORV::CWorld* world,
                                     bool textures) {
  m_asLoaded.push_back(path);
  const int32_t handle = textures ? r.LoadTextureFile(path.c_str(), world) : r.LoadModelFile(path.c_str(), world);
  if (handle) m_aiFiles.push_back(handle);
  return handle;
}

// Covers three riders, two girls and the team manager, skipping those without an animator, so it
// also works on a podium that is partly filled.
template <class F>
void CKD_BoxManager::Podium::ForEachAnimator(F f) {
  for (GCharacter3D::Character3D& c : m_aRiders)
    if (c.GetAnimator()) f(*c.GetAnimator());
  for (GCharacter3D::Character3D& c : m_aGirls)
    if (c.GetAnimator()) f(*c.GetAnimator());
  if (m_oTeamManager.GetAnimator()) f(*m_oTeamManager.GetAnimator());
}

void CKD_BoxManager::Podium::UpdateAnimators(float dt) {
  ForEachAnimator([dt](ORV::CAnimator& a) { a.Update(dt); });
}

void CKD_BoxManager::Podium::PlayAnimators() {
  ForEachAnimator([](ORV::CAnimator& a) { a.Play(4); });
}

void CKD_BoxManager::Podium::StopAnimators() {
  ForEachAnimator([](ORV::CAnimator& a) { a.Stop(); });
}

// Carries out a release asked for earlier. LoadPodium calls it too, before building, so that a
// request still waiting cannot strike the new podium.
void CKD_BoxManager::Podium::Update(CRaceResourceHelper& resources) {
  if (!m_bReleaseRequested) return;
  Release(resources);
  m_bReleaseRequested = false;
}

// The characters must be emptied here: the setup methods skip one that still has its node 0, so a
// leftover would keep its old rider or girl on the next podium.
void CKD_BoxManager::Podium::Release(CRaceResourceHelper& resources) {
  resources.ReleaseLoadedFiles(m_aiFiles);
  CRaceResourceHelper::DropDummyObjects(m_aDummies);
  for (GCharacter3D::Character3D& c : m_aRiders) c.ReleaseResources();
  for (GCharacter3D::Character3D& c : m_aGirls) c.ReleaseResources();
  m_oTeamManager.ReleaseResources();
}

// Needs the world given through SetWorld and does nothing without it. Null riders, a null entry or
// a null track are accepted: that rider's step stays empty, or the sign is left as it is. The team
// manager depends on the winner's entry.
void CKD_BoxManager::Podium::Setup(CKD_BoxManager& owner, CDB_Pilot* const riders[3], const CDB_Track* track) {
  if (!m_pWorld) return;
  CRaceResourceHelper& r = owner.Resources();
  m_asLoaded.clear();
  Load(r, m_aModels[0].Path(), m_pWorld);
  Load(r, m_aModels[1].Path(), m_pWorld, true);
  CRaceResourceHelper::ResolveDummyObjects(m_aDummies, owner.m_pWorld);
  // The first rider's face model fixes the target order of all three.
  ORV::CWorld* reference = ORV::CGenericWorld::Create();
  int32_t referenceFile = 0;
  ORV::CAnimator* referenceAnimator = nullptr;
  if (reference) {
    // This is the database's first rider, not the winner, so the reference does not depend on the
    // race result.
    const std::string path = "Characters\\RiderScene\\" + MakeRiderFaceName(owner.m_pDatabase->GetRider(0)) + ".bin";
    referenceFile = r.LoadModelFile(path.c_str(), reference);
    referenceAnimator = SceneLook::FirstAnimator(reference);
  }
  for (int p = 1; p <= 3; ++p) {
    SModelFile record = m_aModels[3];
    // The file names keep "st" for every place: for p = 2 and a draw of 3 the name becomes
    // "podio_2st_rider_anim03".
    record.name = PodiumReplace(record.name, "1st", std::to_string(p) + "st");
    record.name = PodiumReplace(record.name, "01", PodiumTwoDigits(RandomInRange(1, 3)));
    SetupRider(owner, m_aRiders[p - 1], riders ? riders[p - 1] : nullptr, m_aDummies[static_cast<size_t>(p - 1)],
               record, referenceAnimator);
  }
  // Kept alive until here because referenceAnimator is borrowed from this world without a
  // reference of its own.
  if (reference) reference->Release();
  r.ReleaseWorld(referenceFile);
  SetupUmbrellaGirls(owner);
  if (riders && riders[0]) SetupTeamManager(owner, riders[0]->m_poTeam);
  if (track && track->m_pcTextureSet) {
    const ORV::ITexture* picture = SceneLook::FindTexture(m_pWorld, track->m_pcTextureSet);
    RenderLib::SetTreeMaterialTextures(SceneLook::FindObject(m_pWorld, "track_name@Podium"), picture, nullptr,
                                        nullptr, "track_name@Podium");
  }
  // A step of zero updates every animator once without moving its time on.
  UpdateAnimators(0.0f);
}

// Builds the rider in a world of his own, then hands that world to the podium's. A rider who is
// null, or a character already filled, is skipped. If the character cannot be loaded or his step
// was not found, the file is still handed over, with its objects left hidden.
void CKD_BoxManager::Podium::SetupRider(CKD_BoxManager& owner, GCharacter3D::Character3D& character,
                                        CDB_Pilot* rider, SDummy& dummy, const SModelFile& animation,
                                        ORV::CAnimator* reference) {
  if (!m_pWorld || !rider || character.GetNodeById(0)) return;
  CRaceResourceHelper& r = owner.Resources();
  ORV::CWorld* faces = ORV::CGenericWorld::Create();
  if (!faces) return;
  const SModelFile& entry = m_aModels[2];
  const std::string facePath = entry.folder + "\\" + MakeSuitPaintworkName(rider, "rider_viso_") + "." + entry.extension;
  m_asLoaded.push_back(facePath);
  const int32_t faceFile = r.LoadModelFile(facePath.c_str(), faces);
  // Hides all the file brought; PodiumPlace then shows just the character, so spare objects stay
  // hidden in the podium's world.
  SceneLook::SetAllHidden(faces->GetObjects3dManager(), true);
  const std::string face = MakeSuitPaintworkName(rider, "face_");
  const std::string body = MakeSuitPaintworkName(rider, "rider_");
  const std::string animator = MakeSuitPaintworkName(rider, "rider_viso_");
  const char* const names[] = {face.c_str(), body.c_str()};
  if (character.Load(names, 2, faces, animator.c_str()) && dummy.object) {
    ApplyRiderTextures(rider, &character, &r);
    PodiumPlace(character, dummy.object);
    if (ORV::CWorld* anim = ORV::CGenericWorld::Create()) {
      Load(r, animation.Path(), anim);
      // Retargeting to the shared reference comes before SetAnimation. The animation's world is
      // handed to faces next, because the lookup below searches there.
      character.RetargetAnimator(reference);
      PodiumHand(anim, faces);
      anim->Release();
    }
    character.SetAnimation(SceneLook::FindAnimationById(faces, ORV::Hash64(animation.name.c_str())));
    if (character.GetAnimator()) character.GetAnimator()->Play(4);
  }
  PodiumHand(faces, m_pWorld);
  faces->Release();
  if (faceFile) m_aiFiles.push_back(faceFile);
}

// Girl 0 stands for the pair in the test for an earlier setup. A side whose world cannot be
// created is left out and the other still goes ahead.
void CKD_BoxManager::Podium::SetupUmbrellaGirls(CKD_BoxManager& owner) {
  if (!m_pWorld || m_aGirls[0].GetNodeById(0)) return;
  CRaceResourceHelper& r = owner.Resources();
  int32_t left = 0;
  for (int side = 0; side < 2; ++side) {
    int32_t m = RandomInRange(1, 4);
    // The right girl never wears the left one's model; the draws are
    // bounded, and the next model is taken if they keep matching.
    for (int tries = 0; side == 1 && m == left && tries < 64; ++tries) m = RandomInRange(1, 4);
    // Steps to the next model and wraps round: 2 becomes 3, and 4 becomes 1.
    if (side == 1 && m == left) m = m % 4 + 1;
    if (side == 0) left = m;
    const std::string model = m_aModels[4].name + PodiumTwoDigits(m);
    ORV::CWorld* temporary = ORV::CGenericWorld::Create();
    if (!temporary) continue;
    Load(r, m_aModels[4].folder + "\\" + model + "." + m_aModels[4].extension, temporary);
    SceneLook::SetAllHidden(temporary->GetObjects3dManager(), true);
    GCharacter3D::Character3D& girl = m_aGirls[side];
    const std::string node = "corpo@" + model;
    const char* const names[] = {node.c_str()};
    SDummy& dummy = m_aDummies[static_cast<size_t>(3 + side)];
    if (girl.Load(names, 1, temporary, model.c_str()) && dummy.object) {
      PodiumPlace(girl, dummy.object);
      SModelFile record = m_aModels[5];
      int32_t n = 1;
      // The dummy's name picks the animation set: six files for the left, five for the right. A
      // left draw of 4 gives "UmbrellaLeftAnim04", which is both the file name and the animation's
      // id.
      if (PodiumContainsNoCase(dummy.name, "left")) {
        record.name = PodiumReplace(record.name, "%%position%%", "Left");
        n = RandomInRange(1, 6);
      } else if (PodiumContainsNoCase(dummy.name, "right")) {
        record.name = PodiumReplace(record.name, "%%position%%", "Right");
        n = RandomInRange(1, 5);
      }
      record.name += PodiumTwoDigits(n);
      Load(r, record.Path(), temporary);
      girl.SetAnimation(SceneLook::FindAnimationById(temporary, ORV::Hash64(record.name.c_str())));
      if (girl.GetAnimator()) girl.GetAnimator()->Play(4);
    }
    PodiumHand(temporary, m_pWorld);
    temporary->Release();
  }
}

// Loads the animated model under one of three numbers, and that name then forms the suffix of his
// node, texture and animation names.
void CKD_BoxManager::Podium::SetupTeamManager(CKD_BoxManager& owner, const CDB_Team* team) {
  if (!m_pWorld || !team || m_oTeamManager.GetNodeById(0)) return;
  CRaceResourceHelper& r = owner.Resources();
  SModelFile record = m_aModels[6];
  record.name = PodiumReplace(record.name, "01", PodiumTwoDigits(RandomInRange(1, 3)));
  const std::string& a = record.name;
  ORV::CWorld* temporary = ORV::CGenericWorld::Create();
  if (!temporary) return;
  m_asLoaded.push_back(record.Path());
  const int32_t animationFile = r.LoadModelFile(record.Path().c_str(), temporary);
  SceneLook::SetAllHidden(temporary->GetObjects3dManager(), true);
  const std::string node = "corpo_ingegnere@" + a;
  const char* const names[] = {node.c_str()};
  SDummy& dummy = m_aDummies[5];
  if (m_oTeamManager.Load(names, 1, temporary, a.c_str()) && dummy.object) {
    // Team 7 gives "ingegnere_07" and "amenita_07", which take the place of the model's two
    // "_fake" textures. The texture file must be loaded into temporary first, since both lookups
    // search there.
    const std::string number = PodiumTwoDigits(static_cast<int32_t>(team->m_uTeamId));
    SModelFile textures = m_aModels[7];
    textures.name += number;
    Load(r, textures.Path(), temporary, true);
    ORV::CObject3d* body = m_oTeamManager.FindNode(node.c_str());
    RenderLib::ReplaceTreeTextureByName(body, ("ingegnere_fake@" + a).c_str(),
                                         SceneLook::FindTexture(temporary, textures.name));
    RenderLib::ReplaceTreeTextureByName(body, ("amenita_fake@" + a).c_str(),
                                         SceneLook::FindTexture(temporary, "amenita_" + number));
    PodiumPlace(m_oTeamManager, dummy.object);
    // Unlike the riders' and girls' ids, this one is the name twice, joined by "@".
    m_oTeamManager.SetAnimation(SceneLook::FindAnimationById(temporary, ORV::Hash64((a + "@" + a).c_str())));
    if (m_oTeamManager.GetAnimator()) m_oTeamManager.GetAnimator()->Play(4);
  }
  PodiumHand(temporary, m_pWorld);
  temporary->Release();
  if (animationFile) m_aiFiles.push_back(animationFile);
}

// ---- the manager's podium operations

void CKD_BoxManager::LoadPodium(CDB_Pilot* const riders[3], const CDB_Track* track) {
  if (m_iMode == MODE_PODIUM || !m_pWorld) return;
  if (m_iMode == MODE_PADDOCK) UnloadPaddockShow();
  if (m_iMode == MODE_BOX) UnloadBox();
  if (HoldLoad(MODE_PODIUM, riders, track)) return;
  BeginSceneLoad("Data\\RenderPipeline_Podium.rpl", "Podium\\Podium_env.env");
  // A release still pending from the last podium goes first: the new one
  // must not be built on characters about to be dropped.
  m_oPodium.Update(Resources());
  m_oPodium.Setup(*this, riders, track);
  if (m_pCameras) m_pCameras->SetScene(2);
  static const char* const kScenes[][2] = {
      {"Shadowmap", "ShadowmapPodium"}, {"Envmap", "EnvmapPodium"}, {"Podium", "Podium"}};
  CreateScenes(kScenes, 3);
  WorldOps().SetupSunLight(m_pWorld, "SunLight@Podium");
  m_iMode = MODE_PODIUM;
  m_bRiderChanged = m_bTeamChanged = m_bTrackChanged = false;
  m_bShown = true;
  PlayPodium();
}

// The characters are not dropped here: the release is only requested, and Podium::Update does it
// later. A held podium load is cancelled even when another mode is up.
void CKD_BoxManager::UnloadPodium() {
  if (m_iHeldMode == MODE_PODIUM) m_iHeldMode = MODE_NONE;
  if (m_iMode != MODE_PODIUM) return;
  AttachSelectedBikeGraphics();
  m_oPodium.RequestRelease();
  WorldOps().ClearWorld(m_pWorld);
  m_iMode = MODE_NONE;
}

void CKD_BoxManager::PlayPodium() {
  m_oPodium.PlayAnimators();
  m_bPodiumHold = false;
}

// The counterpart of PlayPodium: stops the animators and sets the hold flag, which PlayPodium
// clears again.
void CKD_BoxManager::StopPodium() {
  m_oPodium.StopAnimators();
  m_bPodiumHold = true;
}
