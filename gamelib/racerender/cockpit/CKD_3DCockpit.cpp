/*
 * Builds a first-person cockpit from a model's named objects and animates it from one bike's
 * inputs. SetWorld must precede Load, which brings in the archives, fills the part slots, hangs
 * the gloves and registers the render job last; nothing is shown until BindVehicle has supplied
 * inputs. Each frame Update advances timers, levers and hand players, while UpdateShake and
 * FollowBike work out the root and handlebar poses, all in member matrices. ApplyMatrices then
 * copies those into the scene objects. Release takes everything down in order of dependency: job,
 * hands, instruments, part matrices, archives.
 */
#include "gamelib/racerender/cockpit/CKD_3DCockpit.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/anim/Animation.h"
#include "engine/render/Texture.h"
#include "engine/scene/Object3d.h"
#include "gamelib/racerender/jobs/CCockpitSyncThread.h"
#include "gamelib/racerender/worlds/CGameWorld.h"
#include "gamelib/racerender/cockpit/CKD_3DNeedle.h"
#include "gamelib/racerender/cockpit/CKD_Digital3DDisplay.h"
#include "gamelib/racerender/cockpit/CKD_RPM_DigitalBar.h"
#include "gamelib/racerender/cockpit/CockpitInstrumentOps.h"
#include "gamelib/racerender/jobs/CreateThreadSync.h"
#include "gamelib/racerender/worlds/RaceRenderClassIds.h"
#include "gamelib/racerender/worlds/RaceSharedOps.h"
#include "engine/scene/World.h"
#include "orv/ClassIds.h"
#include "gamelib/renderlib/MaterialTextures.h"
#include "gamelib/scene/CRaceResourceHelper.h"
#include "gamelib/vehicles/rider/CKD_SkelAnimPlayer.h"
#include "orv/Hash.h"
#include "orv/Report.h"

namespace {

// The order must match the kSlot enum, because SetupParts indexes this table by slot number. The
// %s takes the qualifier cut from the root's name.
const char* const kCockpitSlotNames[10] = {"chassis@%s", "HANDLE@%s",      "GAS@%s",         "LEVER_L@%s",
                                           "LEVER_R@%s", "GLASS@%s",       "DISPLAY@%s",     "GAUGE@%s",
                                           "NEEDLESPEED@%s", "RPMNeedle@%s"};
const uint8_t kCockpitSlotFlags[10] = {1, 1, 1, 1, 1, 1, 1, 0, 0, 0};

// Names longer than 127 characters are cut, not overrun, and a cut name would hash differently and
// simply not be found.
std::string CockpitName(const char* format, const char* q) {
  char name[128];
  std::snprintf(name, sizeof name, format, q);
  return name;
}

std::string CockpitName(const char* format, int i, const char* q) {
  char name[128];
  std::snprintf(name, sizeof name, format, i, q);
  return name;
}

// The material of the gloves' parts that takes the rider's glove set.
constexpr const char* kGloveMaterial = "ORV_Gloves";
// The left and right glove models of the preloaded hands, and the dummies
// they stand in for.
const char* const kGloveModels[2] = {"glovesSX", "glovesDX"};
const char* const kHandDummies[2] = {"Pos_Hand_L@%s", "Pos_Hand_R@%s"};

// The texture of that name in the manager, or null.
ORV::ITexture* FindTexture(const ORV::CTextureManager& textures, const char* name) {
  const uint64_t hash = ORV::Hash64(name);
  // A linear scan that compares name hashes and skips empty entries. No reference is taken, so a
  // caller that keeps the texture must add its own.
  for (unsigned i = 0; i < textures.GetSize(); ++i) {
    ORV::ITexture* t = textures.GetAt(i);
    if (t && t->GetId().GetNameHash() == hash) return t;
  }
  return nullptr;
}

// The helper's animator that carries the animation of that name, or null.
ORV::CAnimator* FindAnimatorCarrying(CRaceResourceHelper& resources, const char* animation) {
  const uint64_t hash = ORV::Hash64(animation);
  ORV::CAnimation* a = resources.FindAnimation(hash);
  return a ? resources.FindAnimatorOf(a) : nullptr;
}

// Takes a reference on the animation it returns, which ReleaseHands gives back. A missing
// animation gives null and no reference.
ORV::CAnimation* HoldAnimation(CRaceResourceHelper& resources, const char* name) {
  ORV::CAnimation* a = resources.FindAnimation(ORV::Hash64(name));
  if (a) a->AddRef();
  return a;
}

// Takes degrees, unlike the steering angle in FollowBike, which is in radians.
ORV::GMatrix CockpitRotationY(float degrees) {
  ORV::GMatrix m(ORV::IdentityFlag);
  m.BuildRotationDeg(0.0f, degrees, 0.0f);
  return m;
}

}  // namespace

// Each flag is a single byte, so filling with 1 sets every slot's flag to 1 until SetPartModel
// overwrites it.
CKD_3DCockpit::CKD_3DCockpit() { std::memset(m_auFlags, 1, sizeof m_auFlags); }

// The world must outlive the cockpit: while a job is registered, Release still goes through
// m_pWorld to remove it.
CKD_3DCockpit::~CKD_3DCockpit() { Release(); }

std::string CKD_3DCockpit::QualifierOf(const char* rootName) {
  if (!rootName) return std::string();
  const char* at = std::strchr(rootName, '@');
  if (!at) return std::string();
  // For "abc@xyz" the position is 3, so the last 3 characters, "xyz", are returned. The position
  // is always below the length, so the start stays inside the string.
  const size_t n = static_cast<size_t>(at - rootName);
  const size_t length = std::strlen(rootName);
  return std::string(rootName + (length - n));
}

// The slot keeps a plain pointer without a reference, so the object must stay alive until Release,
// which still writes rest matrices into some of these parts before clearing them.
ORV::CObject3d* CKD_3DCockpit::SetPartModel(const char* name, int32_t slot, ORV::CObject3d* root, uint8_t flag) {
  ORV::CObject3d* object = name ? CRaceResourceHelper::FindObject3dInTreeByHash(root, ORV::Hash64(name)) : nullptr;
  if (!object) {
    ORV::Report("Can't find %s!\n", name ? name : "(null)");
    return nullptr;
  }
  if (slot < 0 || slot >= kSlots) {
    ORV::Report("Out of Bounds!");
    return nullptr;
  }
  if (m_apParts[slot]) ORV::Report("Already used slot!!");
  m_apParts[slot] = object;
  m_auFlags[slot] = flag;
  return object;
}

// Saves each moving part's matrix as its rest pose while the model is still untouched. The
// animation multiplies onto these rest poses, and Release writes them back.
void CKD_3DCockpit::SetupParts(const char* qualifier, ORV::CObject3d* root) {
  const char* q = qualifier ? qualifier : "";
  m_pRoot = root;
  if (root) m_mRoot = root->GetLocalMatrix();
  for (int slot = kSlotHandle; slot <= kSlotRevNeedle; ++slot) {
    // The needles need an instrument object built over them, so they are handled after the loop.
    if (slot == kSlotSpeedNeedle || slot == kSlotRevNeedle) continue;
    ORV::CObject3d* part = SetPartModel(CockpitName(kCockpitSlotNames[slot], q).c_str(), slot, root,
                                        kCockpitSlotFlags[slot]);
    // A model may lack any part; its matrices then stay at identity and ApplyMatrices skips the
    // empty slot.
    if (!part) continue;
    ORV::GMatrix local = part->GetLocalMatrix();
    switch (slot) {
      case kSlotHandle:
        m_mHandle = local;
        // The position is split off from the rotation so that FollowBike can turn the handlebar
        // about its own origin and put the pivot back afterwards.
        m_vHandlePivot = local.GetTranslation();
        local.SetTranslation(ORV::GVector3(0, 0, 0));
        m_mHandleRest = local;
        break;
      case kSlotClutch: m_mClutchRest = m_mClutch = local; break;
      case kSlotBrake: m_mBrakeRest = m_mBrake = local; break;
      case kSlotThrottle: m_mThrottleRest = m_mThrottle = local; break;
      default: break;
    }
  }
  if (ORV::CObject3d* n = SetPartModel(CockpitName(kCockpitSlotNames[kSlotRevNeedle], q).c_str(), kSlotRevNeedle,
                                       root, 0)) {
    m_pRevNeedle = new CKD_3DNeedle();
    m_pRevNeedle->SetInputType(CKD_3DNeedle::kEngineSpeed);
    m_pRevNeedle->SetElement(n);
  }
  if (ORV::CObject3d* n = SetPartModel(CockpitName(kCockpitSlotNames[kSlotSpeedNeedle], q).c_str(), kSlotSpeedNeedle,
                                       root, 0)) {
    m_pSpeedNeedle = new CKD_3DNeedle();
    m_pSpeedNeedle->SetInputType(CKD_3DNeedle::kRoadSpeed);
    m_pSpeedNeedle->SetElement(n);
  }
  for (int i = 0; i < kBarElements; ++i) {
    // Numbers below 10 get a leading zero: 7 gives BarRPM07 and 12 gives BarRPM12, each followed
    // by the qualifier.
    const std::string name = CockpitName(i < 10 ? "BarRPM0%i@%s" : "BarRPM%i@%s", i, q);
    ORV::CObject3d* e = CRaceResourceHelper::FindObject3dInTreeByHash(root, ORV::Hash64(name.c_str()));
    if (!e) continue;
    // The bar is created at the first element found, so a model without any leaves m_pBar null.
    if (!m_pBar) m_pBar = new CKD_RPM_DigitalBar();
    m_pBar->SetElement(e, i);
    // The slot follows the element's number, not the order found. Element 59 takes slot 150, still
    // below the 156 slots.
    SetPartModel(name.c_str(), kFirstBarSlot + i, root, 0);
  }
  // Digit segments take the slots from 10 upwards in the order found.
  struct SDigitGroup {
    CKD_Digital3DDisplay** display;
    int digits;
    const char* format;  // %i the segment 1-7, %c the digit's letter
    const char* letters;
    int firstSlot;
  };
  // The first positions differ so that each group's last digit lands on position 4: speed uses 2
  // to 4, gear 4, revs 0 to 4.
  const SDigitGroup groups[] = {{&m_pSpeedDisplay, 3, "DigitSpeed0%i%c@%s", "abc", 2},
                                {&m_pGearDisplay, 1, "DigitGear0%i@%s", "", 4},
                                {&m_pRevDisplay, 5, "DigitRPM0%i%c@%s", "abcde", 0}};
  // The groups name (3 + 1 + 5) * 7 = 63 segments at most, so a complete set runs from slot 10 to
  // 72, inside the limit of 90.
  int next = kFirstDigitSlot;
  for (const SDigitGroup& g : groups) {
    const int letters = g.letters[0] ? static_cast<int>(std::strlen(g.letters)) : 1;
    for (int l = 0; l < letters; ++l) {
      for (int i = 1; i <= 7; ++i) {
        char name[128];
        if (g.letters[0])
          std::snprintf(name, sizeof name, g.format, i, g.letters[l], q);
        else
          std::snprintf(name, sizeof name, g.format, i, q);
        ORV::CObject3d* e = CRaceResourceHelper::FindObject3dInTreeByHash(root, ORV::Hash64(name));
        if (!e || next > kLastDigitSlot) continue;
        // As with the bar, a display exists only if at least one of its segments does; UpdateShown
        // tests each pointer before use.
        if (!*g.display) *g.display = new CKD_Digital3DDisplay(g.digits);
        (*g.display)->SetElement(e, g.firstSlot + l, i - 1);
        SetPartModel(name, next++, root, 0);
      }
    }
  }
  SetPartModel(CockpitName(kCockpitSlotNames[kSlotChassis], q).c_str(), kSlotChassis, root, 1);
  // Inputs bound before the instruments existed are handed to them now. The digit displays need no
  // binding, as UpdateShown gives them their values.
  BindVehicle(m_pInputs);
}

bool CKD_3DCockpit::Load(const SKD_CockpitModel& model) {
  // The class is checked before anything is loaded, so a refusal here leaves no archive to give
  // back.
  if (!m_pWorld || m_pWorld->GetClassId() != RaceRender::ClassId::CGameWorld) return false;
  char path[160];
  std::snprintf(path, sizeof path, "Cockpit\\%s.bin", model.m_pCockpitModel ? model.m_pCockpitModel : "");
  CRaceResourceHelper& resources = CRaceResourceHelper::GetInstance();
  m_iCockpitArchive = resources.LoadArchiveIntoWorld(path, m_pWorld);
  const char* rootName = model.m_pRootName ? model.m_pRootName : "";
  ORV::CObject3d* root = RaceShared::FindObjectByClassAndKey(m_pWorld->GetObjects3dManager(), ORV::ClassId::CModel3d,
                                                            ORV::Hash64(rootName));
  // The archive index is already stored at this point, so Release still hands the archive back
  // after this failure.
  if (!root) return false;
  std::snprintf(path, sizeof path, "Cockpit\\Hands%02d.bin", static_cast<int>(model.m_iGlove));
  m_iHandsArchive = resources.LoadTexturesIntoWorld(path, m_pWorld);
  // Must follow the hands archive, whose textures it looks up in the world, and precede
  // SetupGloves, which puts them on the gloves.
  FindGloveTextures(model.m_iGlove);
  // The cockpit sits at the camera: its bounds are widened so that it is
  // never culled while the bike leans.
  ORV::CBoundingSphere bounds = root->GetLocalBoundingSphere();
  bounds.SetRadius(bounds.GetRadius() * 3.0f);
  root->SetLocalBoundingSphere(bounds);
  const std::string qualifier = QualifierOf(rootName);
  // Sets m_pRoot, under which SetupGloves then looks for the hand dummies.
  SetupParts(qualifier.c_str(), root);
  SetupGloves(qualifier.c_str());
  SetupHandPlayers();
  RegisterRenderJobs();
  return true;
}

void CKD_3DCockpit::RegisterRenderJobs() {
  // Removes an earlier job first, so that calling this twice does not leave two jobs working on
  // one cockpit.
  UnregisterRenderJobs();
  auto* game = dynamic_cast<ORV::CGameWorld*>(m_pWorld);
  ORV::CThreadManager* manager = game ? game->GetThreadManager() : nullptr;
  if (!manager) return;
  m_pJob = RaceRender::CreateThreadSync<CCockpitSyncThread>(*manager);
  if (!m_pJob) return;
  // The job gets its cockpit before the world gets the job, so the world never holds one without a
  // target.
  m_pJob->SetCockpit(this);
  game->AddThreadSync(m_pJob);
}

void CKD_3DCockpit::UnregisterRenderJobs() {
  if (!m_pJob) return;
  // m_pWorld must still be the world the job was added to. A job whose world is not a race world
  // is destroyed directly.
  if (auto* game = dynamic_cast<ORV::CGameWorld*>(m_pWorld))
    game->RemoveThreadSync(m_pJob);
  else
    ORV::CThreadManager::DestroyJob(m_pJob);
  m_pJob = nullptr;
}

void CKD_3DCockpit::FindGloveTextures(int32_t glove) {
  // Glove 3 gives Gloves03, Gloves03_N and Gloves03_mask. The pointers are borrowed from the
  // world's manager, and a name that is not found leaves null.
  const char* const formats[3] = {"Gloves%02d", "Gloves%02d_N", "Gloves%02d_mask"};
  for (int i = 0; i < 3; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, formats[i], static_cast<int>(glove));
    m_apGloveTextures[i] = FindTexture(m_pWorld->GetTextureManager(), name);
  }
}

void CKD_3DCockpit::SetupGloves(const char* q) {
  CRaceResourceHelper& resources = CRaceResourceHelper::GetInstance();
  for (int side = 0; side < 2; ++side) {
    const uint64_t hash = ORV::Hash64(kGloveModels[side]);
    // The hands' skinned models come in either animated class.
    ORV::CObject3d* glove = resources.FindObject(hash, ORV::ClassId::CAnimatedModel3d);
    if (!glove) glove = resources.FindObject(hash, ORV::ClassId::AnimatedLODModel3d);
    m_apGloves[side] = glove;
  }
  // Both gloves or neither: with one missing, both pointers are cleared, so later steps never meet
  // half a pair.
  if (!m_apGloves[0] || !m_apGloves[1]) {
    ORV::Report("CKD_3DCockpit: the gloves are not loaded\n");
    m_apGloves[0] = m_apGloves[1] = nullptr;
    return;
  }
  // The hand model's own pictures, held until they go back on the gloves.
  const char* const own[3] = {"gloves", "gloves_n", "gloves_mask"};
  for (int i = 0; i < 3; ++i) {
    // A picture already held from an earlier setup is kept; fetching it again would add a second
    // reference that is released only once.
    if (m_apOwnGloveTextures[i]) continue;
    m_apOwnGloveTextures[i] = FindTexture(resources.GetPreloadedTextures(), own[i]);
    if (m_apOwnGloveTextures[i]) m_apOwnGloveTextures[i]->AddRef();
  }
  for (ORV::CObject3d* glove : m_apGloves)
    RenderLib::SetTreeMaterialTextures(glove, m_apGloveTextures[0], m_apGloveTextures[1], m_apGloveTextures[2],
                                       kGloveMaterial);
  // Each glove takes its dummy's place under the dummy's parent.
  if (m_apGloves[0]->GetParent() || m_bGlovesHung) return;
  for (int side = 0; side < 2; ++side) {
    char name[128];
    std::snprintf(name, sizeof name, kHandDummies[side], q);
    m_apHandDummies[side] = CRaceResourceHelper::FindObject3dInTreeByHash(m_pRoot, ORV::Hash64(name));
  }
  // Both dummies and both parents are required before anything is moved, so the swap is never left
  // half done.
  if (!m_apHandDummies[0] || !m_apHandDummies[1] || !m_apHandDummies[0]->GetParent() ||
      !m_apHandDummies[1]->GetParent()) {
    m_apHandDummies[0] = m_apHandDummies[1] = nullptr;
    return;
  }
  for (int side = 0; side < 2; ++side) {
    ORV::CObject3d* dummy = m_apHandDummies[side];
    ORV::CObject3d* parent = dummy->GetParent();
    // This reference keeps the dummy alive once its parent lets it go; ReleaseHands gives it back.
    dummy->AddRef();
    // The glove's own matrix is saved before the dummy's replaces it. With the same parent and the
    // same local matrix, the glove sits exactly where the dummy was.
    m_amGloveRest[side] = m_apGloves[side]->GetLocalMatrix();
    m_apGloves[side]->SetLocalMatrix(dummy->GetLocalMatrix());
    parent->RemoveChild(dummy);
    CockpitOps::ShowElement(dummy, false);
    parent->AddChild(m_apGloves[side]);
  }
  m_bGlovesHung = true;
}

void CKD_3DCockpit::SetupHandPlayers() {
  CRaceResourceHelper& resources = CRaceResourceHelper::GetInstance();
  // The animators are found through an animation each one carries, and their targets are then
  // bound to the players made below.
  ORV::CAnimator* left = FindAnimatorCarrying(resources, "HandL");
  ORV::CAnimator* right = FindAnimatorCarrying(resources, "HandR");
  // Without both animators no players are made and the three lengths keep their values. They start
  // at 0, which holds the levers and the grip at rest.
  if (!left || !right) return;
  m_pThrottleAnimation = HoldAnimation(resources, "HandR_Throttle");
  m_pBrakeAnimation = HoldAnimation(resources, "HandR_Brake");
  m_pShiftAnimation = HoldAnimation(resources, "HandL_ChangeGear");
  // A missing animation counts as length 0, which switches off the movements that depend on it in
  // UpdateShown.
  SetHandAnimations(m_pShiftAnimation ? m_pShiftAnimation->GetDuration() : 0.0f,
                    m_pThrottleAnimation ? m_pThrottleAnimation->GetDuration() : 0.0f,
                    m_pBrakeAnimation ? m_pBrakeAnimation->GetDuration() : 0.0f);
  ORV::CAnimator* const animators[2] = {left, right};
  for (int side = 0; side < 2; ++side) {
    auto* player = ORV::GMemNew<ORV::CKD_SkelAnimPlayer>(ORV::gmem, __FILE__, __LINE__, __func__);
    if (!player) continue;
    for (unsigned t = 0; t < animators[side]->GetTargetsNumber(); ++t)
      player->BindTarget(t, animators[side]->GetTarget(t));
    m_apHandPlayers[side] = player;
  }
  if (m_apHandPlayers[0]) {
    ORV::SkelAnimSlots& slots = m_apHandPlayers[0]->Slots();
    // The left hand only ever plays the shift. The right hand has throttle and brake in two slots,
    // plus the throttle alone for when the brake is idle.
    slots.m_poSingle = m_pShiftAnimation;
    slots.m_fSingleTime = 0.01f;
  }
  if (m_apHandPlayers[1]) {
    ORV::SkelAnimSlots& slots = m_apHandPlayers[1]->Slots();
    slots.m_apoSlots[0] = m_pThrottleAnimation;
    slots.m_apoSlots[1] = m_pBrakeAnimation;
    slots.m_poSingle = m_pThrottleAnimation;
    slots.m_fSingleTime = 0.01f;
  }
  UpdateHands();
}

void CKD_3DCockpit::UpdateHands() {
  ORV::CKD_SkelAnimPlayer* left = m_apHandPlayers[0];
  if (left && left->Slots().m_poSingle) {
    // Outside a shift the hand rests at 0.01 s into the animation, the same time SetupHandPlayers
    // starts it with.
    left->Slots().m_fSingleTime = m_fShiftTime > 0.0f ? m_fShiftTime : 0.01f;
    left->RebuildAnimationList();
  }
  ORV::CKD_SkelAnimPlayer* right = m_apHandPlayers[1];
  if (right && m_pThrottleAnimation) {
    ORV::SkelAnimSlots& slots = right->Slots();
    // The throttle animation is used as a range of poses, not played: with a length of 0.5 s and a
    // smoothed throttle of 0.4 it stands at 0.2 s.
    const float throttle = m_fThrottleLength * m_fThrottleSmooth;
    // While the brake time runs, throttle and brake are mixed at 0.5 each; otherwise the throttle
    // pose is used alone. Both times are written every frame, so the throttle pose carries over
    // when the mode changes.
    slots.m_bSlotMode = m_fBrakeTime > 0.0f && m_pBrakeAnimation;
    slots.m_fSingleTime = throttle;
    slots.m_afSlotTimes[0] = throttle;
    slots.m_afSlotTimes[1] = m_fBrakeTime;
    slots.m_afSlotWeights[0] = slots.m_afSlotWeights[1] = 0.5f;
    right->RebuildAnimationList();
  }
}

void CKD_3DCockpit::RestoreGloveTextures() {
  if (!m_pWorld) {
    ORV::Report("Hand world not found!! cannot restore original textures\n");
    return;
  }
  // With none of the hand model's pictures held there is nothing to put back. That is also the
  // case on a second call, since the first releases them.
  if (m_apOwnGloveTextures[0] || m_apOwnGloveTextures[1] || m_apOwnGloveTextures[2])
    for (ORV::CObject3d* glove : m_apGloves)
      RenderLib::SetTreeMaterialTextures(glove, m_apOwnGloveTextures[0], m_apOwnGloveTextures[1],
                                         m_apOwnGloveTextures[2], kGloveMaterial);
  for (ORV::ITexture*& t : m_apOwnGloveTextures) {
    if (t) t->Release();
    t = nullptr;
  }
}

void CKD_3DCockpit::ReleaseHands() {
  // The pictures go back while the glove pointers are still set; they are cleared further down.
  if (m_apGloves[0] || m_apOwnGloveTextures[0]) RestoreGloveTextures();
  if (m_bGlovesHung) {
    for (int side = 0; side < 2; ++side) {
      ORV::CObject3d* glove = m_apGloves[side];
      ORV::CObject3d* parent = glove ? glove->GetParent() : nullptr;
      if (parent) {
        parent->AddChild(m_apHandDummies[side]);
        // The extra reference keeps the glove alive between leaving its parent and getting its
        // rest matrix back.
        glove->AddRef();
        parent->RemoveChild(glove);
        glove->SetLocalMatrix(m_amGloveRest[side]);
        glove->Release();
      }
      // Pairs with the reference taken in SetupGloves when the glove took this dummy's place.
      m_apHandDummies[side]->Release();
      m_apHandDummies[side] = nullptr;
    }
    m_bGlovesHung = false;
  }
  m_apGloves[0] = m_apGloves[1] = nullptr;
  // The players go before the animations that their slots point to.
  for (ORV::CKD_SkelAnimPlayer*& p : m_apHandPlayers) {
    if (p) p->Release();
    p = nullptr;
  }
  for (ORV::CAnimation** a : {&m_pShiftAnimation, &m_pThrottleAnimation, &m_pBrakeAnimation}) {
    if (*a) (*a)->Release();
    *a = nullptr;
  }
  // These were never referenced, so they are only forgotten.
  for (ORV::ITexture*& t : m_apGloveTextures) t = nullptr;
}

void CKD_3DCockpit::BindVehicle(const SKD_CockpitInputs* inputs) {
  // The pointer is kept and read every frame, so the inputs must outlive the binding. Null makes
  // Update treat the cockpit as hidden.
  m_pInputs = inputs;
  const SKD_InstrumentReadings* readings = inputs ? &inputs->m_oReadings : nullptr;
  if (!readings) return;
  if (m_pBar) m_pBar->SetPhysicsComponent(readings);
  if (m_pRevNeedle) m_pRevNeedle->SetPhysicsComponent(readings);
  if (m_pSpeedNeedle) m_pSpeedNeedle->SetPhysicsComponent(readings);
}

void CKD_3DCockpit::SetActive(bool active) {
  // Only the change from hidden to shown starts afresh. Taking over the current throttle and gear
  // keeps the grip from sweeping in from an old value, and a gear dropped while hidden from
  // playing a shift late.
  if (!m_bActive && active && m_pInputs) {
    m_fThrottleSmooth = m_pInputs->m_fThrottle;
    m_iLastGear = m_pInputs->m_oReadings.m_iGear - 1;
    m_fShiftTime = 0.0f;
    m_fBrakeTime = 0.0f;
  }
  m_bActive = active ? 1 : 0;
}

// m_bActive starts at 1, so without this call a first frame that is already shown would not count
// as a change and would skip the fresh start in SetActive.
void CKD_3DCockpit::Activate() {
  m_bActive = 1;
  SetActive(false);
  if (m_pRevNeedle) m_pRevNeedle->ReadRange();
  if (m_pSpeedNeedle) m_pSpeedNeedle->ReadRange();
  m_fShakeLevel = m_fShakeTime = 0.0f;
  m_vShake = ORV::GVector3(0, 0, 0);
}

void CKD_3DCockpit::SetHandAnimations(float shift, float throttle, float brake) {
  m_fShiftLength = shift > 0.0f ? shift : 0.0f;
  m_fThrottleLength = throttle > 0.0f ? throttle : 0.0f;
  m_fBrakeLength = brake > 0.0f ? brake : 0.0f;
}

void CKD_3DCockpit::Update(float dt) {
  const SKD_CockpitInputs* in = m_pInputs;
  const bool shown = in && in->m_bCockpitView && in->m_bFocusPresent &&
                     (in->m_uStateFlags & SKD_CockpitInputs::kHiddenState) == 0;
  SetActive(shown);
  if (shown) UpdateShown(dt);
  // Comes after UpdateShown, whose shift, brake and throttle values it reads. It also runs while
  // hidden, when those values stand still.
  UpdateHands();
}

void CKD_3DCockpit::UpdateShown(float dt) {
  const SKD_CockpitInputs* in = m_pInputs;
  if (m_pBar) m_pBar->Update();
  if (m_pRevNeedle) m_pRevNeedle->Update();
  if (m_pSpeedNeedle) m_pSpeedNeedle->Update();
  const SKD_InstrumentReadings& r = in->m_oReadings;
  // The speed is cut to whole units before it is converted, so the display moves in steps: 27.8
  // becomes 27, then 97.2, and shows 97; 28 shows 100. In miles 27 gives 60.4 and shows 60.
  const float whole = static_cast<float>(CockpitOps::TruncateReading(r.m_fRoadSpeed));
  const int32_t speed = CockpitOps::TruncateReading(whole * (in->m_bMilesPerHour ? 2.2374146f : 3.6f));
  if (m_pSpeedDisplay) m_pSpeedDisplay->SetValue(speed);
  if (m_pRevDisplay) m_pRevDisplay->SetValue(CockpitOps::TruncateReading(r.m_fEngineRpm));
  // The reading is one above the gear index: 3 shows 2, while 1 and 0 both show 0.
  if (m_pGearDisplay) m_pGearDisplay->SetValue(r.m_iGear - 1 > 0 ? r.m_iGear - 1 : 0);

  float throttle = in->m_fThrottle;
  const float brake = in->m_bBrakeOverride ? 0.0f : in->m_fBrake;

  // Only a drop of the gear index plays the shift, one step at a time.
  const int32_t g = r.m_iGear - 1;
  // m_iLastGear keeps the old index until the shift ends, which holds this condition true from
  // frame to frame. Index -1 never plays a shift, and the length test guards the division below.
  if (g < m_iLastGear && g != -1 && m_fShiftLength > 0.0f) {
    // The animation runs at double speed, so a length of 0.6 s is over in 0.3 s.
    m_fShiftTime += 2.0f * dt;
    if (m_fShiftTime > m_fShiftLength) {
      m_fShiftTime = 0.0f;
      m_iLastGear = g;
    } else if (m_fShiftTime < 0.5f * m_fShiftLength) {
      throttle = 0.0f;  // the clutch is in
    }
    const float phase = m_fShiftTime / m_fShiftLength;
    float lever = 0.0f;
    // The lever closes over the second quarter of the shift and opens over the third. Phase 0.375
    // gives 1 - 0.125 * 4 = 0.5, or 15 degrees; phase 0.5 gives the full 30; phase 0.625 is back
    // at 15.
    if (phase > 0.25f && phase <= 0.5f)
      lever = 1.0f - (0.5f - phase) * 4.0f;
    else if (phase > 0.5f && phase <= 0.75f)
      lever = (0.75f - phase) * 4.0f;
    m_mClutch = CockpitRotationY(30.0f * lever) * m_mClutchRest;
  } else {
    m_iLastGear = g;
    m_mClutch = m_mClutchRest;
  }
  // Stored before smoothing, with the cut to 0 during the first half of a shift included.
  m_fThrottleUsed = throttle;

  // All three lengths are needed, which also keeps the brake division away from 0. Otherwise grip
  // and brake lever keep their last matrices.
  if (m_fShiftLength > 0.0f && m_fThrottleLength > 0.0f && m_fBrakeLength > 0.0f) {
    const float k = 5.0f * dt;
    // Moves a share k of the way to the target each frame: at dt 0.02, k is 0.1, so a jump from 0
    // to 1 gives 0.1 and then 0.19. Frames longer than 0.2 s would overshoot and go straight to
    // the target.
    m_fThrottleSmooth = k > 1.0f ? throttle : (1.0f - k) * m_fThrottleSmooth + k * throttle;
    if (m_fThrottleSmooth < 0.01f) m_fThrottleSmooth = 0.01f;
    const float half = m_fBrakeLength * 0.5f;
    if (brake > 0.5f) {
      if (m_fBrakeTime < half) {
        m_fBrakeTime += 2.0f * dt;
        if (m_fBrakeTime > half) m_fBrakeTime = half;  // held at the middle
      }
    } else if (m_fBrakeTime != 0.0f) {
      m_fBrakeTime += 2.0f * dt;
      if (m_fBrakeTime > m_fBrakeLength) m_fBrakeTime = 0.0f;
    }
    // The second half of the animation mirrors the first, and the lever moves only in the middle.
    // With a length of 0.8 s, 0.3 s gives 0.375 - 0.25 = 0.125, or -15 degrees; 0.5 s gives the
    // same on the way back; the hold at 0.4 s gives the full -30.
    float u = m_fBrakeTime / m_fBrakeLength;
    if (u > 0.5f) u = 1.0f - u;
    u = u - 0.25f > 0.0f ? u - 0.25f : 0.0f;
    m_mBrake = CockpitRotationY(-30.0f * 4.0f * u) * m_mBrakeRest;
    m_mThrottle = CockpitRotationY(-90.0f * m_fThrottleSmooth) * m_mThrottleRest;
  }
}

void CKD_3DCockpit::FollowBike(float steer) {
  if (!m_pInputs) return;
  ORV::GMatrix root = m_pInputs->m_mBody;
  const float up = root.GetYAxis().y;
  // For a unit axis this is the squared sine of the angle from upright, so the correction starts
  // at about 1.8 degrees.
  if (1.0f - up * up > 0.001f) {
    // Tilted back towards level: the forward axis loses part of its climb.
    ORV::GVector3 z = root.GetZAxis();
    // A factor of 0 keeps the bike's own pitch and 1 levels the forward axis: a climb of 0.4 at
    // factor 0.5 becomes 0.2 before normalizing.
    z.y -= m_pInputs->m_fTiltFactor * z.y;
    if (z.Length2() > 0.0f) z.Normalize();
    ORV::GVector3 x = root.GetYAxis() ^ z;
    if (x.Length2() > 0.0f) x.Normalize();
    root.SetZAxis(z);
    root.SetXAxis(x);
  }
  // Uses the offset left by the latest UpdateShake, so that call has to come first for the shake
  // to belong to the same frame.
  root.SetTranslation(m_pInputs->m_mBody.GetTranslation() + m_vShake);
  m_mRoot = root;
  if (!m_apParts[kSlotHandle]) return;
  ORV::GMatrix turn(ORV::IdentityFlag);
  if (std::fabs(steer) > 0.00001f) turn.BuildRotationOnYAxisRad(steer);
  // The rest matrix holds no translation, so the turn is about the handlebar's own origin; the
  // pivot then puts it back in place.
  m_mHandle = turn * m_mHandleRest;
  m_mHandle.SetTranslation(m_vHandlePivot);
}

void CKD_3DCockpit::UpdateShake(float dt, const SKD_CockpitShake* shake) {
  if (shake && shake->m_bEnabled && m_pInputs) {
    // The level falls steadily to 0, and only then can the trigger start a new shake; a trigger
    // during the decay does not raise it again.
    if (m_fShakeLevel > 0.0f) {
      m_fShakeLevel -= shake->m_fDecay * dt;
      if (m_fShakeLevel < 0.0f) m_fShakeLevel = 0.0f;
    } else if (m_pInputs->m_fTrigger > 900.0f) {
      m_fShakeLevel = shake->m_fAmplitude;
    }
    const float v = m_pInputs->m_oReadings.m_fRoadSpeed;
    if (m_fShakeLevel > 0.0f && v >= shake->m_fMinSpeed) {
      const float span = shake->m_fMaxSpeed - shake->m_fMinSpeed;
      // Scales both the rate and the size of the shake. With limits 10 and 30, a speed of 20 gives
      // 0.5 and 30 or more gives 1. An empty speed range also gives 1, which avoids dividing by
      // zero.
      const float f = v < shake->m_fMaxSpeed && span > 0.0f ? (v - shake->m_fMinSpeed) / span : 1.0f;
      m_vShake = m_pInputs->m_vShakeAxis * (std::sin(shake->m_fFrequency * m_fShakeTime * f) * m_fShakeLevel * f);
    } else {
      m_vShake = ORV::GVector3(0, 0, 0);
    }
  }
  m_fShakeTime += dt;
}

namespace {
void ShowTree(ORV::CObject3d* node, bool visible) {
  if (!node) return;
  CockpitOps::ShowElement(node, visible);
  const auto& children = node->GetChildren();
  for (unsigned i = 0; i < children.size(); ++i) ShowTree(children[i], visible);
}
}  // namespace

void CKD_3DCockpit::SetVisible(bool visible) {
  // The whole model goes: its root draws a mesh of its own (the sample's
  // fork clamp), and a model may carry parts no slot names. Left drawn, a
  // hidden cockpit would leave them floating in the on-board view.
  ShowTree(m_pRoot, visible);
  for (ORV::CObject3d* part : m_apParts) CockpitOps::ShowElement(part, visible);
  // Gloves that were not hung on this model lie outside the root's tree, so the walk above misses
  // them.
  for (ORV::CObject3d* glove : m_apGloves) CockpitOps::ShowElement(glove, visible);
  // The instruments come after the tree walk, so whatever they set on their own elements stands.
  if (m_pBar) m_pBar->SetVisible(visible);
  if (m_pRevNeedle) m_pRevNeedle->SetVisible(visible);
  if (m_pSpeedNeedle) m_pSpeedNeedle->SetVisible(visible);
  for (CKD_Digital3DDisplay* d : {m_pSpeedDisplay, m_pGearDisplay, m_pRevDisplay})
    if (d) d->SetVisible(visible);
}

void CKD_3DCockpit::ApplyVisibility(bool changed, bool visible) {
  // Walking the whole tree is left out on frames where the visibility stays the same.
  if (changed) SetVisible(visible);
}

void CKD_3DCockpit::ApplyMatrices() {
  // Update and FollowBike only change the members, so the scene objects keep their old pose until
  // this call. Parts the model lacks are passed over.
  if (m_pRoot) m_pRoot->SetLocalMatrix(m_mRoot);
  const struct {
    int slot;
    const ORV::GMatrix* matrix;
  } parts[] = {{kSlotHandle, &m_mHandle}, {kSlotClutch, &m_mClutch}, {kSlotBrake, &m_mBrake},
               {kSlotThrottle, &m_mThrottle}};
  for (const auto& p : parts)
    if (m_apParts[p.slot]) m_apParts[p.slot]->SetLocalMatrix(*p.matrix);
}

void CKD_3DCockpit::Release() {
  // The job goes first, so it cannot reach parts or instruments while they are being taken down.
  // The hands follow while their parents in the model are still in place.
  UnregisterRenderJobs();
  ReleaseHands();
  if (m_pBar) {
    m_pBar->Reset();
    delete m_pBar;
    m_pBar = nullptr;
  }
  for (CKD_3DNeedle** n : {&m_pRevNeedle, &m_pSpeedNeedle}) {
    if (!*n) continue;
    (*n)->Release();
    delete *n;
    *n = nullptr;
  }
  for (CKD_Digital3DDisplay** d : {&m_pSpeedDisplay, &m_pGearDisplay, &m_pRevDisplay}) {
    delete *d;
    *d = nullptr;
  }
  // The parts' own matrices come back as the model had them.
  if (m_apParts[kSlotHandle]) {
    // Joins the rotation and the pivot that SetupParts had split, giving back the handlebar's
    // original matrix.
    ORV::GMatrix rest = m_mHandleRest;
    rest.SetTranslation(m_vHandlePivot);
    m_apParts[kSlotHandle]->SetLocalMatrix(rest);
  }
  if (m_apParts[kSlotClutch]) m_apParts[kSlotClutch]->SetLocalMatrix(m_mClutchRest);
  if (m_apParts[kSlotBrake]) m_apParts[kSlotBrake]->SetLocalMatrix(m_mBrakeRest);
  if (m_apParts[kSlotThrottle]) m_apParts[kSlotThrottle]->SetLocalMatrix(m_mThrottleRest);
  for (ORV::CObject3d*& p : m_apParts) p = nullptr;
  m_pRoot = nullptr;
  // The binding is dropped as well, so a cockpit loaded again stays hidden until BindVehicle is
  // called.
  m_pInputs = nullptr;
  if (m_iCockpitArchive || m_iHandsArchive) {
    // The archives go last, because the steps above still write to objects loaded from them.
    CRaceResourceHelper& resources = CRaceResourceHelper::GetInstance();
    resources.ReleaseWorld(m_iCockpitArchive);
    resources.ReleaseWorld(m_iHandsArchive);
  }
}
