// The rider figure and the displayed bike that the paddock show and the
// pit box share: face models, the rider character built from them, its
// suit and visor textures, its idle animation, and the bike at its mark.
#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/scene/GenericWorld.h"
#include "engine/scene/Object3d.h"
#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/renderlib/MaterialTextures.h"
#include "gamelib/scene/CKD_BoxManager.h"
#include "gamelib/scene/CModelNames.h"
#include "gamelib/scene/CRaceResourceHelper.h"
#include "gamelib/scene/IKD_BikeGraphics.h"
#include "gamelib/scene/SceneLookups.h"
#include "gamelib/vehicles/rider/RiderCharacter.h"
#include "libs/physics/PhysicsMath.h"
#include "orv/Hash.h"

namespace {

// Gives one node of the character its texture set, found by name hash among the preloaded
// textures: base X needs X, X_N and X_Mask. If the node or one of the three is absent, nothing is
// set.
void RiderSceneTextures(CRaceResourceHelper& resources, GCharacter3D::Character3D& character, int32_t node,
                        const std::string& base, const char* material) {
  auto find = [&](const std::string& name) -> const ORV::ITexture* {
    const uint64_t hash = ORV::Hash64(name.c_str());
    const ORV::CTextureManager& list = resources.GetPreloadedTextures();
    for (unsigned i = 0; i < list.GetSize(); ++i)
      if (list.GetAt(i) && list.GetAt(i)->GetId().GetNameHash() == hash) return list.GetAt(i);
    return nullptr;
  };
  const ORV::ITexture* diffuse = find(base);
  const ORV::ITexture* normal = find(base + "_N");
  const ORV::ITexture* mask = find(base + "_Mask");
  ORV::CObject3d* target = character.GetNodeById(node);
  if (!target || !diffuse || !normal || !mask) return;
  RenderLib::SetTreeMaterialTextures(target, diffuse, normal, mask, material);
}

}  // namespace

void ApplyRiderTextures(const CDB_Pilot* rider, GCharacter3D::Character3D* character,
                        CRaceResourceHelper* helper) {
  if (!rider || !character) return;
  CRaceResourceHelper& resources = helper ? *helper : CRaceResourceHelper::GetInstance();
  // Suit and visor names both take their number from m_iSuitPaintwork. The suit set goes to nodes
  // 1 and 2 under two material names, the visor set to node 3; in BuildRider's name list those are
  // the positions of body, helmet and visor.
  const std::string suit = SceneLook::AppendTwoDigitNumber("Suit", rider->m_iSuitPaintwork, false);
  const std::string visor = SceneLook::AppendTwoDigitNumber("visiera", rider->m_iSuitPaintwork, false);
  RiderSceneTextures(resources, *character, 1, suit, "rider");
  RiderSceneTextures(resources, *character, 2, suit, "helmet");
  RiderSceneTextures(resources, *character, 3, visor, "visiera");
}

void CKD_BoxManager::ReleaseRiderWorld() {
  if (m_pRiderWorld) {
    m_pRiderWorld->Release();
    m_pRiderWorld = nullptr;
  }
}

// The rider world is made on the first call and kept, so faces loaded later join the earlier ones
// in it. A non-zero load handle is appended to files for the caller.
void CKD_BoxManager::LoadRiderFace(ORV::CWorld* target, const CDB_Pilot* rider, std::vector<int32_t>& files) {
  if (!target || !rider) return;
  if (!m_pRiderWorld) m_pRiderWorld = ORV::CGenericWorld::Create();
  if (!m_pRiderWorld) return;
  const std::string path = "Characters\\RiderScene\\" + MakeRiderFaceName(rider) + ".bin";
  const int32_t handle = Resources().LoadModelFile(path.c_str(), m_pRiderWorld);
  // Hides the whole world, earlier faces included; BuildRider later shows the character it builds
  // through ShowCharacter.
  SceneLook::SetAllHidden(m_pRiderWorld->GetObjects3dManager(), true);
  ORV::CWorld* w = m_pRiderWorld;
  target->TransferResources(&w->GetObjects3dManager(), nullptr, &w->GetMeshManager(), &w->GetMaterialManager(),
                            &w->GetTextureManager(), &w->GetAnimationManager(), &w->GetAnimatorManager());
  if (handle) files.push_back(handle);
}

// Rebuilds the character in a fixed order: hide the shared world, drop the old resources, load the
// named parts, show and place them, then textures and animation. When Load fails, the steps after
// it are skipped and m_pRiderAnimator keeps its earlier value.
void CKD_BoxManager::BuildRider() {
  if (!m_pRider || !m_pRiderCharacter) return;
  const bool paddock = m_iMode == MODE_PADDOCK;
  const bool box = m_iMode == MODE_BOX;
  if (m_pRiderWorld) SceneLook::SetAllHidden(m_pRiderWorld->GetObjects3dManager(), true);
  const std::string face = MakeSuitPaintworkName(m_pRider, "Face_");
  const std::string body = MakeSuitPaintworkName(m_pRider, "rider_");
  const std::string helmet = MakeSuitPaintworkName(m_pRider, "Helmet_");
  const std::string visor = MakeSuitPaintworkName(m_pRider, "visiera_");
  const std::string animator = MakeSuitPaintworkName(m_pRider, "rider_viso_");
  RiderCharacter& character = *m_pRiderCharacter;
  character.ReleaseResources();
  character.SetReferenceAnimator(m_pReferenceAnimator);
  const char* const names[] = {face.c_str(), body.c_str(), helmet.c_str(), visor.c_str()};
  if (!character.Load(names, 4, m_pRiderWorld, animator.c_str())) return;
  SceneLook::ShowCharacter(character);
  // Dummy 1 marks the rider, dummy 0 the bike (see AttachBike). The paddock sets the matrices of
  // the face, body and helmet nodes one by one, while the box moves the character as a whole.
  if (paddock && m_aPaddockDummies[1].object) {
    const ORV::GMatrix& spot = m_aPaddockDummies[1].object->GetWorldMatrix();
    for (const std::string* n : {&face, &body, &helmet})
      if (ORV::CObject3d* node = character.FindNode(n->c_str())) {
        node->SetLocalMatrix(spot);
        node->NotifyMatrixChanged();
      }
  } else if (box) {
    if (m_aBoxDummies[1].object) character.SetTransform(m_aBoxDummies[1].object->GetWorldMatrix());
    // Bare-headed in the box.
    for (const std::string* n : {&helmet, &visor})
      if (ORV::CObject3d* node = character.FindNode(n->c_str())) node->SetFlags(ORV::CObject3d::FLAG_HIDDEN, ~0u);
  }
  ApplyRiderTextures(m_pRider, &character, &Resources());
  if (ORV::CAnimator* own = character.GetAnimator()) {
    if (m_pRiderAnimator) {
      m_pRiderAnimator->RemoveAllAnimation();
      m_pRiderAnimator->Release();
    }
    own->AddRef();
    m_pRiderAnimator = own;
    // A rebuild uses the animation drawn earlier; a new one is drawn here only while
    // m_pRiderAnimation is null.
    if (!m_pRiderAnimation) PickRiderAnimation();
    character.SetAnimation(m_pRiderAnimation);
    m_pRiderAnimator->Play(1);
    m_pRiderAnimator->ManualUpdate();
  }
}

// Loads the drawn file into a temporary world, looks the animation up there by the hash of its
// name and keeps a reference to it. Without a world or a match, m_pRiderAnimation ends up null.
void CKD_BoxManager::PickRiderAnimation() {
  int32_t seed = NextSeed();
  const float c = Ran0(seed);
  ORV::CWorld* temporary = ORV::CGenericWorld::Create();
  const SModelFile* entry = nullptr;
  if (m_iMode == MODE_PADDOCK) {
    // Only the first two paddock animations are drawn; the slot keeps the
    // one file of the current draw.
    Resources().ReleaseWorld(m_aiSceneFiles[0]);
    // With c = 0.3 the product 0.6 becomes 0 and picks entry 5; c = 0.7 gives 1 and entry 6. The
    // clamp covers c = 1.0, which would give 2.
    int32_t i = static_cast<int32_t>(2.0f * c);
    entry = &m_aPaddockModels[static_cast<size_t>(5 + (i > 1 ? 1 : i))];
    if (temporary) m_aiSceneFiles[0] = Resources().LoadModelFile(entry->Path().c_str(), temporary);
  } else if (m_iMode == MODE_BOX) {
    // Three choices, entries 10 to 12: c = 0.5 gives 1.5, cut to 1, so entry 11.
    int32_t i = static_cast<int32_t>(3.0f * c);
    entry = &m_aBoxModels[static_cast<size_t>(10 + (i > 2 ? 2 : i))];
    if (temporary)
      if (const int32_t h = Resources().LoadModelFile(entry->Path().c_str(), temporary)) m_aiBoxFiles.push_back(h);
  }
  ORV::CAnimation* animation =
      entry && temporary ? SceneLook::FindAnimationById(temporary, ORV::Hash64(entry->name.c_str())) : nullptr;
  // The reference is taken before the old animation and the temporary world are released, so the
  // animation outlives the world it was loaded into.
  if (animation) animation->AddRef();
  if (m_pRiderAnimation) m_pRiderAnimation->Release();
  m_pRiderAnimation = animation;
  if (temporary) temporary->Release();
}

void CKD_BoxManager::AttachBike() {
  std::vector<SDummy>* dummies = m_iMode == MODE_PADDOCK ? &m_aPaddockDummies
                                 : m_iMode == MODE_BOX  ? &m_aBoxDummies
                                                        : nullptr;
  // Hiding comes before the lookup, so the previous bike disappears even when there is no rider or
  // no graphics component for the rider.
  for (ORV::CObject3d* o : m_apPreloaded) o->SetFlags(ORV::CObject3d::FLAG_HIDDEN, ~0u);
  m_pBikeGraphics =
      m_pRider ? Resources().FindGraphicsComponent(CRaceResourceHelper::RiderKey(*m_pRider)) : nullptr;
  if (!m_pBikeGraphics) return;
  ORV::CObject3d* root = m_pBikeGraphics->GetModel();
  // The whole tree is shown first, so the collision shape has to be hidden after this call, not
  // before it.
  SceneLook::ShowObjectTree(root);
  m_pBikeGraphics->ResetDisplayState();
  ModelDefinition::CVehicleNames names;
  names.Fill(*m_pRider);
  const ORV::TString<char> collision = names.GetEntry(ModelDefinition::CVehicleNames::kCollision).GetQualifiedName();
  if (ORV::CObject3d* shape = CRaceResourceHelper::FindObject3dInTreeByHash(root, ORV::Hash64(collision.c_str())))
    shape->SetFlags(ORV::CObject3d::FLAG_HIDDEN, ~0u);
  if (m_iMode == MODE_BOX) m_pBikeGraphics->SetBoxDisplay(true);
  if (root && dummies && (*dummies)[0].object) {
    ORV::CObject3d* mark = (*dummies)[0].object;
    // The mark's cached world matrix is refreshed before it is copied to the bike's root. In other
    // modes dummies is null and the bike is shown without being moved.
    mark->UpdateWorldMatrixCache();
    root->SetLocalMatrix(mark->GetWorldMatrix());
    root->NotifyMatrixChanged();
  }
}
