/*
 * Sets up a rider's models, skeleton bindings and animation player, and switches his visibility,
 * detail and render jobs. Initialize fetches the models and then calls SetupAnimation, which binds
 * the player to the model's bones and fills the shared animation set if it is still empty.
 * AttachToVehicleModel supplies the host that CreateRenderJobs needs. The models, player, animator
 * and base animation are held by reference, while host and ground are borrowed. The animation
 * table at the top is shared by all riders.
 */
#include "gamelib/vehicles/rider/CKD_RiderComponent.h"

#include <cstring>
#include <functional>

#include "engine/anim/Bone.h"
#include "engine/anim/Skeleton.h"
#include "engine/scene/AnimatedLODModel3d.h"
#include "engine/scene/LODModel3d.h"
#include "engine/scene/ObjectProperties.h"
#include "gamelib/vehicles/rider/CKD_AnimationSet.h"
#include "gamelib/vehicles/rider/CKD_SkelAnimPlayer.h"
#include "gamelib/vehicles/rider/IKD_RiderResources.h"
#include "gamelib/vehicles/rider/SKD_RiderAnimParams.h"
#include "libs/physics/PhysicsMath.h"
#include "libs/physics/PhysicsReport.h"
#include "orv/ClassIds.h"
#include "orv/GVariant.h"
#include "orv/Hash.h"
#include "orv/Memory.h"

namespace {

// Clears the pointer as well, so a second release of the same member does nothing.
template <class T>
void RiderReleaseRef(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

// The level the render sections draw the rider at when they ask for
// low-quality models (reflections, shadows): finer than the default 3.
void SetLowQualityLevel(ORV::CObject3d& model) {
  ORV::SetObjPropertyByName(model, "LowQualityLOD", ORV::GVariant(uint32_t{2}));
}

}  // namespace

SKD_RiderAnimTable& SKD_RiderAnimTable::Instance() {
  static SKD_RiderAnimTable s_Table = [] {
    SKD_RiderAnimTable t;
    t.Reset();
    return t;
  }();
  return s_Table;
}

// The pointers are borrowed from the animation set, so they are cleared without a release.
void SKD_RiderAnimTable::Reset() {
  for (int i = 0; i < kIds; ++i) {
    m_apAnims[i] = nullptr;
    m_afDurations[i] = 0.0f;
  }
  m_bReady = false;
  m_iWheelie = 22;
  m_iWin = 52;
  m_iLose = 56;
  m_aiFinales[0] = 38;
  m_aiFinales[1] = 40;
  m_aiFinales[2] = 42;
  m_iWaiting = 68;
  m_iNextShakeOff = 25;
  m_bFallToggle = false;
  m_fFallStamp = -1e9f;
}

CKD_RiderComponent::CKD_RiderComponent(uint32_t seed)
    : m_mBody(ORV::IdentityFlag),
      // The low 32 bits of the object's address, as every rider has its own.
      m_uSeed(seed ? seed : static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this))) {
  // The order of the two draws matters: swapping them would change both values for a given seed. A
  // draw of 0.5 gives a delay of 1.5 and a tempo of 1.0.
  m_fStartDelay = 1.0f + NextRandom();
  m_fTempo = 0.7f + 0.6f * NextRandom();
  // Two neighbouring bits per limb: 3 is bits 0 and 1, 12 is bits 2 and 3, and so on up to bit 7,
  // with no overlap.
  static const uint8_t kMasks[kLimbs] = {3, 12, 48, 192};
  for (int i = 0; i < kLimbs; ++i) m_aLimbs[i].mask = kMasks[i];
  ResetFall();
  ResetPose();
}

// The player goes first, as it refers to the base animation and the bones, and the render jobs go
// before the models they point at.
CKD_RiderComponent::~CKD_RiderComponent() {
  RiderReleaseRef(m_pPlayer);
  m_pGround = nullptr;
  ReleaseRenderJobs();
  RiderReleaseRef(m_pReferenceAnimator);
  RiderReleaseRef(m_pBaseAnimation);
  RiderReleaseRef(m_pRiderModel);
  RiderReleaseRef(m_pHelmetModel);
  RiderReleaseRef(m_pVisorModel);
}

// Ran0 advances a signed seed in place; it is written back so that the next call continues the
// sequence.
float CKD_RiderComponent::NextRandom() {
  int32_t s = static_cast<int32_t>(m_uSeed);
  const float r = ::Ran0(s);
  m_uSeed = static_cast<uint32_t>(s);
  return r;
}

// May be called again to change models, as the former ones are released on the way. A model that
// is not found is reported and left null, and the result is still true.
bool CKD_RiderComponent::Initialize(uint64_t riderId, const char* riderModel, const char* helmetModel,
                                    int animationStyle, bool instance, IKD_RiderResources* resources) {
  m_pResources = resources;
  m_uRiderId = riderId;
  // The jobs of a former set-up point at the models let go below.
  if (m_apJobs[KD_RIDER_JOB_MODEL] || m_apJobs[KD_RIDER_JOB_HELMET] || m_apJobs[KD_RIDER_JOB_PALETTE])
    ReleaseRenderJobs();
  // Materials of the models given up below go with them.
  m_aOwnMaterials.clear();
  m_bOwnMaterials = false;
  // The rider model.
  RiderReleaseRef(m_pRiderModel);
  ORV::CObject3d* shared =
      resources && riderModel ? resources->FindObject(ORV::Hash64(riderModel), ORV::ClassId::AnimatedLODModel3d)
                              : nullptr;
  if (!shared) {
    Physics::Report("riderModel", "CKD_RiderComponent::FindRiderModel", "rider model not found");
  } else {
    // Without an instance of his own the rider shares the found model. The added reference then
    // lets the same release serve both cases.
    ORV::CObject3d* own = instance ? resources->CreateInstance(shared) : nullptr;
    if (!own) {
      own = shared;
      own->AddRef();
    }
    m_pRiderModel = static_cast<ORV::AnimatedLODModel3d*>(own);
    m_pRiderModel->EnableCompileSkinPaletteAtRenderPass(false);
    SetLowQualityLevel(*m_pRiderModel);
    m_pHeadBone = nullptr;
    if (ORV::CSkeleton* skeleton = m_pRiderModel->GetSkeleton(0)) {
      const uint64_t head = ORV::Hash64("Bip01_Head");
      for (unsigned i = 0; i < skeleton->GetBonesNumber(); ++i)
        if (skeleton->GetBone(i) && skeleton->GetBone(i)->GetId().GetNameHash() == head) m_pHeadBone = skeleton->GetBone(i);
    }
  }
  // The helmet and its visor.
  RiderReleaseRef(m_pHelmetModel);
  RiderReleaseRef(m_pVisorModel);
  ORV::CObject3d* helmet =
      resources && helmetModel ? resources->FindObject(ORV::Hash64(helmetModel), ORV::ClassId::CLODModel3d) : nullptr;
  if (!helmet) {
    Physics::Report("helmetModel", "CKD_RiderComponent::FindHelmetModel", "helmet model not found");
  } else {
    ORV::CObject3d* own = instance ? resources->CreateInstance(helmet) : nullptr;
    if (!own) {
      own = helmet;
      own->AddRef();
    }
    m_pHelmetModel = static_cast<ORV::CLODModel3d*>(own);
    SetLowQualityLevel(*m_pHelmetModel);
    const auto& children = m_pHelmetModel->GetChildren();
    // The visor is the helmet's first child, if that is a LOD model; otherwise it stays null. It
    // gets its own reference besides the one through the helmet.
    if (children.size() && children[0] && children[0]->GetClassId() == ORV::ClassId::CLODModel3d) {
      m_pVisorModel = static_cast<ORV::CLODModel3d*>(children[0]);
      m_pVisorModel->AddRef();
    }
  }
  // Must follow the model lookup, because the player is bound to the bones of the new rider model.
  SetupAnimation(animationStyle, resources);
  return true;
}

void CKD_RiderComponent::SetupAnimation(int style, IKD_RiderResources* resources) {
  m_iAnimationStyle = style;
  m_iLastLeanId = m_aiLeanIds[1];
  RiderReleaseRef(m_pReferenceAnimator);
  RiderReleaseRef(m_pBaseAnimation);
  RiderReleaseRef(m_pPlayer);
  if (resources) m_pReferenceAnimator = resources->FindAnimator(ORV::Hash64("Rider_A"));
  if (m_pReferenceAnimator) m_pReferenceAnimator->AddRef();
  const unsigned targets = m_pReferenceAnimator ? m_pReferenceAnimator->GetTargetsNumber() : 0;
  if (resources) {
    CKD_AnimationSet& set = resources->GetAnimationSet();
    // The set is shared, so the first rider to find it empty loads it, with his target count for
    // the track slots. A document that cannot be opened leaves it empty, and the next rider tries
    // again.
    if (set.IsEmpty()) {
      set.Load("Data\\Animations.xml", 0, targets, resources);
      // Animations on a sub-bone are overlays: offsets from their first
      // pose, added to the blended pose.
      for (int key = 0; key < CKD_AnimationSet::kMaxKeys; ++key) {
        ORV::CKD_SkelAnimation* a = set.AtKey(key);
        // The done flag keeps the first pose from being subtracted twice.
        if (a && a->m_bHasSubBone && a->m_bLoaded && !a->m_bDeltaDone) {
          a->ConvertToDeltaAnimation(0.0f);
          a->m_bDeltaDone = true;
        }
      }
    }
    // Id 0 at level 0. Find does not read key data, so this may be an animation that is not
    // loaded, or null.
    m_pBaseAnimation = set.Find(0, 0);
    if (m_pBaseAnimation) m_pBaseAnimation->AddRef();
  }
  m_pPlayer = ORV::GMemNew<ORV::CKD_SkelAnimPlayer>(ORV::gmem, __FILE__, __LINE__, __func__);
  if (!m_pPlayer) return;
  m_pPlayer->Slots().m_poSingle = m_pBaseAnimation;
  // The player's targets in the reference animator's order; then each of
  // the rider's own bones takes the place of the reference bone of the
  // same name.
  for (unsigned i = 0; m_pReferenceAnimator && i < targets; ++i) m_pPlayer->BindTarget(i, m_pReferenceAnimator->GetTarget(i));
  if (m_pRiderModel && m_pReferenceAnimator) {
    ORV::CSkeleton* skeleton = m_pRiderModel->GetSkeleton(0);
    for (unsigned b = 0; skeleton && b < skeleton->GetBonesNumber(); ++b) {
      ORV::CBone* bone = skeleton->GetBone(b);
      if (!bone) continue;
      const uint64_t hash = bone->GetId().GetNameHash();
      for (unsigned t = 0; t < targets; ++t) {
        ORV::CObject3d* target = m_pReferenceAnimator->GetTarget(t);
        if (target && target->GetId().GetNameHash() == hash) {
          m_pPlayer->BindTarget(t, bone);
          break;
        }
      }
    }
  }
  m_pPlayer->RebuildAnimationList();
  // The helmet's correction: the inverse of the head's stored rotation.
  m_mHeadCorrection.SetIdentity();
  const uint64_t head = ORV::Hash64("Bip01_Head");
  for (unsigned t = 0; m_pReferenceAnimator && t < targets; ++t) {
    ORV::CObject3d* target = m_pReferenceAnimator->GetTarget(t);
    if (target && target->GetClassId() == ORV::ClassId::CBone && target->GetId().GetNameHash() == head) {
      // Identity stays in force when there is no head or its matrix has no inverse. The
      // translation is cleared so that the helmet is turned but not shifted: a head stored with a
      // 90 degree turn gives a turn of -90.
      if (!target->GetLocalMatrix().GetInverse(m_mHeadCorrection)) m_mHeadCorrection.SetIdentity();
      m_mHeadCorrection.SetTranslation(ORV::GVector3(0, 0, 0));
    }
  }
}

// Render jobs must be released before the host changes, since ReleaseRenderJobs hands them to
// whichever host is set at that time. A null host or seat name passes a null seat on.
void CKD_RiderComponent::AttachToVehicleModel(IKD_RiderHost* host, const char* seatNodeName) {
  m_pHost = host;
  ORV::CObject3d* seat = host && seatNodeName ? host->FindBikeNode(0, ORV::Hash64(seatNodeName)) : nullptr;
  BindLimbNodes(host);
  SetSeatNode(seat);
}

void CKD_RiderComponent::SetCollisionMng(IKD_RiderGround* ground, int kind) {
  // Another kind is reported, but the ground is taken all the same.
  if (kind != 3) Physics::Report("kind == 3", "CKD_RiderComponent::SetCollisionMng", "non si lavora con un adj???");
  m_pGround = ground;
}

bool CKD_RiderComponent::LoadAnimationParams(const char* path) { return SKD_RiderAnimParams::Instance().Load(path); }

void CKD_RiderComponent::SetViewEnabled(bool enabled, int cameraIndex, bool allCameras) {
  // The call for all cameras checks the index and leaves the rider's view as it is.
  if (allCameras) {
    if (cameraIndex != 1) Physics::Report("cameraIndex == 1", "CKD_RiderComponent::SetViewEnabled", "Invalid Cam Index");
    return;
  }
  if (enabled == m_bViewEnabled) return;
  if (enabled) {
    m_oCurrent = SRequest();
    m_iEpisode = 0;
  }
  m_bViewEnabled = enabled;
  // Makes the next SetAnimationLod act even if the level stays the same.
  m_bAnimChanged = true;
}

// Level is held to 0 to 3 and quality to 0 to 2; a human rider gets quality 0 whatever is asked.
// Level 3 drops the current animation request.
void CKD_RiderComponent::SetAnimationLod(int level, int quality) {
  if (m_bHuman) quality = 0;
  if (level > 3) level = 3;
  if (level < 0) level = 0;
  if (quality < 0) quality = 0;
  if (quality > 2) quality = 2;
  m_uBlendQuality = static_cast<uint8_t>(quality);
  if (level != m_uAnimLevel || m_bAnimChanged) {
    m_bAnimChanged = false;
    if (level < 3 && m_bViewEnabled) {
      m_bForceUpdate = true;
      // Coming back from level 3 needs a fresh state because the request was dropped there. The
      // test reads the old level, so the member is assigned last: going from 3 to 1 reinitialises,
      // going from 1 to 2 just forces an update.
      if (m_uAnimLevel == 3) ReinitAnimationState();
    } else if (level == 3) {
      m_oCurrent = SRequest();
    }
  }
  m_uAnimLevel = static_cast<uint8_t>(level);
}

void CKD_RiderComponent::SetVisible(bool force, bool visible) {
  // Compares the rider model's flag alone; force is for when other parts may differ from it.
  if (!force && m_pRiderModel && m_pRiderModel->IsHidden() == !visible) return;
  // The parts hung under the rider's bones and the helmet's go with them.
  ForEachRiderObject([visible](ORV::CObject3d* m) {
    if (visible)
      m->SetFlags(0, ~static_cast<uint32_t>(ORV::CObject3d::FLAG_HIDDEN));
    else
      m->SetFlags(ORV::CObject3d::FLAG_HIDDEN, ~0u);
  });
}

void CKD_RiderComponent::SetActiveLOD(unsigned level) {
  ForEachRiderObject([level](ORV::CObject3d* m) {
    const uint32_t c = m->GetClassId();
    // Bones and other objects in the tree have no levels, and static_cast would not check the
    // class.
    if (c == ORV::ClassId::CLODModel3d || c == ORV::ClassId::AnimatedLODModel3d)
      static_cast<ORV::CLODModel3d*>(m)->SetActiveLOD(level);
  });
}

namespace {
// Visits a parent before its children. The function passed in must not add or remove children, as
// the loop is indexing that list.
template <class F>
void RiderWalkTree(ORV::CObject3d* o, const F& f) {
  if (!o) return;
  f(o);
  const auto& children = o->GetChildren();
  for (unsigned i = 0; i < children.size(); ++i) RiderWalkTree(children[i], f);
}
}  // namespace

// The visor is a child of the helmet and is reached through it, so it needs no walk of its own.
void CKD_RiderComponent::ForEachRiderObject(const std::function<void(ORV::CObject3d*)>& f) const {
  RiderWalkTree(m_pRiderModel, f);
  RiderWalkTree(m_pHelmetModel, f);
}

void CKD_RiderComponent::UpdateVisibility() {
  if (m_iFallState == kFallRiding) {
    m_bVisible = m_oIn.m_bBikeVisible;
  } else {
    // The world's frustum test comes with race rendering; a fallen rider
    // counts as seen so that his pose stays current.
    m_bVisible = true;
  }
}

// A forced update overrides the view, the visibility and physics flag 0x40, any of which can
// otherwise stop the animation.
bool CKD_RiderComponent::IsAnimated() const {
  return m_bForceUpdate || (m_bViewEnabled && m_bVisible && (m_oIn.m_uPhysicsFlags & 0x40) == 0);
}

void CKD_RiderComponent::CreateRenderJobs() {
  if (!m_pHost) return;
  // A second call first hands back the old jobs, which would otherwise stay with the host when
  // their pointers are overwritten.
  ReleaseRenderJobs();
  for (int k = 0; k < 3; ++k) m_apJobs[k] = m_pHost->CreateRiderJob(static_cast<eKD_RiderJob>(k), *this);
}

// The host removes the jobs; without one the pointers are merely cleared. The ready flag belongs
// to the shared table, so one rider's release clears it for all.
void CKD_RiderComponent::ReleaseRenderJobs() {
  m_pSkinPalette = nullptr;
  for (ORV::ThreadSync*& job : m_apJobs) {
    if (job && m_pHost) m_pHost->RemoveRiderJob(job);
    job = nullptr;
  }
  SKD_RiderAnimTable::Instance().m_bReady = false;
}
