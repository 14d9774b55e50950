// The bike graphics component's construction, model set-up, tyre sets,
// collision box and the rider's questions. The race side (jobs, per-frame
// state) is in GraphicsComponentFrame.cpp.
#include "gamelib/racerender/bikes/CKD_GraphicsComponent.h"

#include <cstdio>
#include <vector>

#include "engine/render/INGMaterial.h"
#include "engine/render/Texture.h"
#include "engine/render/MaterialManager.h"
#include "engine/scene/AABoundingBox.h"
#include "engine/scene/LODModel3d.h"
#include "engine/scene/MeshManager.h"
#include "engine/scene/Mesh.h"
#include "engine/scene/Object3d.h"
#include "gamelib/database/racekinds/CDB_GenericRace.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/race/CKD_RiderSyncQueue.h"
#include "gamelib/racerender/bikes/BikeCollisionShape.h"
#include "gamelib/racerender/bikes/CKD_GraphicsManager.h"
#include "gamelib/renderlib/MaterialTextures.h"
#include "gamelib/scene/CRaceResourceHelper.h"
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"
#include "gamelib/vehicles/vehicle/OwnLodMaterials.h"
#include "orv/ClassIds.h"
#include "orv/Hash.h"
#include "orv/Report.h"

using ORV::CObject3d;
using ORV::GMatrix;
using ORV::GVector3;
using ORV::ITexture;

namespace bike_graphics_setup {

IKD_BikeGraphics* MakeGraphicsComponent() { return new CKD_GraphicsComponent(); }

// The list is a function-local static, so all components share one copy. It stays empty until the
// first constructor fills it, and NumberPlateNames called earlier answers an empty list.
std::vector<const char*>& SharedNumberPlateNames() {
  static std::vector<const char*> names;
  return names;
}

void ReportMissing(const char* what, const char* model) {
  ORV::Report("%s not found. Bike Model: %s. %s (%d):\n", what, model, __FILE__, __LINE__);
}

// Calls f on every mesh material of the model (depth first over nothing
// but the model itself: the parts are separate objects).
template <class F>
void ForEachMeshMaterial(CObject3d* model, F&& f) {
  // A null model, a model without a mesh array, a null mesh and a mesh without a material are all
  // passed over quietly, so callers may hand in a part that was not found. A material shared by
  // two meshes is visited twice, so f must tolerate repeats.
  if (!model) return;
  const ORV::CGrowableArray<ORV::CMesh*>* meshes = model->GetMeshArray();
  if (!meshes) return;
  for (unsigned i = 0; i < meshes->size(); ++i) {
    ORV::CMesh* mesh = (*meshes)[i];
    if (ORV::CMaterial* material = mesh ? mesh->GetMaterial() : nullptr) f(*material);
  }
}

// Narrows the walk to INGMaterial, the type whose resource slots the callers write; materials of
// another type are skipped without a report.
template <class F>
void ForEachMaterial(CObject3d* model, F&& f) {
  ForEachMeshMaterial(model, [&](ORV::CMaterial& m) {
    if (auto* ng = dynamic_cast<ORV::INGMaterial*>(&m)) f(*ng);
  });
}

// A null texture means "leave the slot as it is", which lets a caller set just one of several
// slots. Emptying a slot therefore cannot go through here; ClearModelTextures writes the null
// itself.
void SetSlot(ORV::INGMaterial& m, ORV::eMaterialResource slot, const ITexture* texture) {
  if (texture && m.HasResource(slot)) m.SetResource(slot, texture);
}

// Every object of the hierarchy (the root included) whose qualified name
// hash is `hash`.
void CollectByHash(CObject3d* root, uint64_t hash, std::vector<CObject3d*>& out) {
  if (!root) return;
  if (root->GetId().GetNameHash() == hash) out.push_back(root);
  const auto& children = root->GetChildren();
  // The walk goes on below a match, so several nodes of the same name are all gathered, parents
  // before their children.
  for (unsigned i = 0; i < children.size(); ++i) CollectByHash(children[i], hash, out);
}

void Hide(CObject3d* o) {
  if (o) o->SetFlags(CObject3d::FLAG_HIDDEN, ~0u);
}

}  // namespace bike_graphics_setup

using namespace bike_graphics_setup;

void CKD_GraphicsComponent::InstallMaker() {
  CRaceResourceHelper::SetBikeGraphicsMaker(&MakeGraphicsComponent);
  CKD_GraphicsManager::InstallMaker();
}

const std::vector<const char*>& CKD_GraphicsComponent::NumberPlateNames() { return SharedNumberPlateNames(); }

// Fills the shared plate list only if it is still empty, so later bikes reuse it. The wheel
// indices are set here once, and ReleaseParts takes care to preserve them.
CKD_GraphicsComponent::CKD_GraphicsComponent() {
  std::vector<const char*>& plates = SharedNumberPlateNames();
  if (plates.empty())
    plates = {"NUMBERA", "NUMBERA_1", "NUMBERB", "NUMBERB_1", "NUMBERC", "NUMBERD", "NUMBERD_1", "NUMBERE",
              "NUMBERF", "NUMBERF_1", "NUMBERG", "NUMBERH", "NUMBERH_1", "NUMBERI", "NUMBERJ"};
  m_aWheels[kFront].m_iIndex = 0;
  m_aWheels[kRear].m_iIndex = 1;
}

// The order matters: the rider and the render jobs go first, because the jobs work on the bike's
// parts, then the damage pictures, whose list works on the materials, and only then are the
// references on the parts dropped.
CKD_GraphicsComponent::~CKD_GraphicsComponent() {
  EndRider();
  UnregisterRenderJobs();
  ReleaseDamagePictures();
  ReleaseParts();
}

// Undoes SetupModel and leaves the component empty. Pointers are nulled as their references go, so
// a second call, such as Init followed by the destructor, releases nothing twice. The livery
// textures are taken out first, while the two number parts are still held.
void CKD_GraphicsComponent::ReleaseParts() {
  ClearModelTextures(m_apParts[CVehicleNames::kNumber1]);
  ClearModelTextures(m_apParts[CVehicleNames::kNumber2]);
  m_oNumberPlates.RemoveAll();
  for (CObject3d*& p : m_apParts) {
    if (p) p->Release();
    p = nullptr;
  }
  m_oObjects.RemoveAll();
  m_aRest.clear();
  // Assigning a fresh SWheel resets poses, pointers and sizes, but would also set the rear wheel's
  // index back to 0, so the index is carried across.
  for (SWheel& w : m_aWheels) {
    const int32_t index = w.m_iIndex;
    w = SWheel();
    w.m_iIndex = index;
  }
  m_apExhaust[0] = m_apExhaust[1] = nullptr;
  m_iExhausts = 0;
  if (m_pModel) m_pModel->Release();
  m_pModel = nullptr;
}

// May be called again for another model: the old jobs come off before the parts they move are
// released. Key, model name and part names are stored even for a null model, so GetPartName still
// answers while IsSetUp is false.
void CKD_GraphicsComponent::Init(uint64_t key, CObject3d* model, const CVehicleNames& names, int32_t) {
  UnregisterRenderJobs();
  ReleaseParts();
  m_uKey = key;
  m_oModelName = names.GetModelQualifier();
  // The names must be copied before SetupModel runs, because FindPart looks parts up through this
  // table.
  for (int32_t p = 0; p < kParts; ++p) m_aPartNames[p] = names.GetEntry(p).GetQualifiedName();
  if (!model) return;
  model->AddRef();
  m_pModel = model;
  SetupModel(names);
}

// Searches the bike's tree by the hash of the part's qualified name. An empty table entry gives
// null without a search, and the pointer returned carries no new reference.
CObject3d* CKD_GraphicsComponent::FindPart(int32_t part) const {
  if (m_aPartNames[part].IsEmpty()) return nullptr;
  const uint64_t hash = ORV::Hash64(m_aPartNames[part].c_str());
  if (m_pModel) return CRaceResourceHelper::FindObject3dInTreeByHash(m_pModel, hash);
  return nullptr;
}

// Finds a part and stores it with a reference that ReleaseParts gives back. Call it once per part:
// a second call would add a reference without dropping the first, which is why the closing sweep
// in SetupModel skips entries already filled. A null `what` makes a missing part silent.
CObject3d* CKD_GraphicsComponent::HoldPart(int32_t part, const char* what) {
  CObject3d* found = FindPart(part);
  if (found) {
    found->AddRef();
    m_apParts[part] = found;
  } else if (what) {
    ReportMissing(what, m_oModelName.c_str());
  }
  return found;
}

// Records the object's local matrix as its rest pose and starts the component's own copy from the
// same value. The entry keeps plain pointers to the object and to a member of this component, so
// ReleaseParts clears the list together with the parts.
void CKD_GraphicsComponent::AddRestPose(CObject3d* object, GMatrix* pose) {
  if (!object) return;
  m_aRest.push_back({object, object->GetLocalMatrix(), pose});
  if (pose) *pose = object->GetLocalMatrix();
}

// Holds the rim and records its rest pose before any texture is looked at, so a rim with no
// texture or a missing one can still be moved. One texture serves both material names of the part,
// entries 0 and 1.
void CKD_GraphicsComponent::SetupRims(const CVehicleNames& names, SWheel& wheel, int32_t part, const char* what) {
  wheel.m_pRim = HoldPart(part, what);
  AddRestPose(wheel.m_pRim, &wheel.m_mRim);
  const ORV::TString<char> textureName = names.GetVariantName(part, 0, 0).GetQualifiedName();
  // "0@" + qualifier: the rim keeps its own texture.
  const ORV::TString<char> none = ORV::TString<char>("0@") + m_oModelName;
  if (textureName == none.c_str()) return;
  ITexture* texture = FindSharedTexture(textureName.c_str());
  if (!texture) {
    ORV::Report("\n \n %s %s Rim Texture not found: %s   %d \n \n", m_oModelName.c_str(), what,
                textureName.c_str(), __LINE__);
    return;
  }
  for (int32_t j = 0; j < 2; ++j)
    SetModelMaterialTextures(wheel.m_pRim, texture, nullptr, nullptr,
                             names.GetPartEntry(part, j).GetQualifiedName().c_str());
}

// Expects Init to have stored the part names and m_pModel. A missing part or texture is at most
// reported and the remaining steps still run, so users of the parts must expect null entries.
void CKD_GraphicsComponent::SetupModel(const CVehicleNames& names) {
  const char* model = m_oModelName.c_str();
  // 1. Livery of the chassis's four materials, on materials of this bike's
  // own.
  OwnLodMaterials(dynamic_cast<ORV::CLODModel3d*>(m_pModel));
  // Index i pairs the two tables: variant i of part 0 names the texture, and part entry i names
  // the material that receives it.
  for (int32_t i = 0; i < 4; ++i) {
    const ORV::TString<char> name = names.GetVariantName(0, i, 0).GetQualifiedName();
    if (ITexture* t = FindSharedTexture(name.c_str()))
      SetModelMaterialTextures(m_pModel, t, nullptr, nullptr, names.GetPartEntry(0, i).GetQualifiedName().c_str());
    else
      ReportMissing(name.c_str(), model);
  }
  // 2. Every object of the hierarchy, held.
  m_oObjects.AddHierarchy(m_pModel);
  // The chassis is entry 0 of the parts as well.
  m_pModel->AddRef();
  // This entry has its own reference, separate from the one Init took for m_pModel; ReleaseParts
  // gives back both.
  m_apParts[CVehicleNames::kChassis] = m_pModel;
  // 3. Handlebar.
  if (CObject3d* handle = HoldPart(CVehicleNames::kHandle, "Handle")) {
    AddRestPose(handle, &m_mHandle);
    // The position is kept apart from m_mHandle, so it stays the value read at set-up when the
    // pose matrix changes.
    m_vHandlePosition = handle->GetLocalMatrix().GetTranslation();
  }
  // 4. Suspensions.
  const struct {
    int32_t part;
    SWheel* wheel;
  } suspensions[] = {{CVehicleNames::kFrontSusp, &m_aWheels[kFront]}, {CVehicleNames::kRearRake, &m_aWheels[kRear]}};
  for (const auto& s : suspensions) {
    // The part's own qualified name serves as the message text, so a missing suspension is
    // reported by the name that was searched for.
    s.wheel->m_pSuspension = HoldPart(s.part, m_aPartNames[s.part].c_str());
    AddRestPose(s.wheel->m_pSuspension, &s.wheel->m_mSuspension);
    // A suspension without a texture name (the rear's, in the table) keeps
    // its own picture: nothing is missing.
    if (names.GetVariantName(s.part, 0, 0).name.IsEmpty()) continue;
    const ORV::TString<char> name = names.GetVariantName(s.part, 0, 0).GetQualifiedName();
    if (ITexture* t = FindSharedTexture(name.c_str()))
      SetModelMaterialTextures(s.wheel->m_pSuspension, t, nullptr, nullptr,
                               names.GetPartEntry(s.part, 0).GetQualifiedName().c_str());
    else
      ReportMissing(name.c_str(), model);
  }
  // 5. Glass.
  CObject3d* glass = HoldPart(CVehicleNames::kGlass, nullptr);
  // HoldPart was given no text because the glass has its own message here. Model and texture are
  // checked separately, so both can be reported in one run.
  if (!glass)
    ORV::Report("\n Glass Model: %s not found. Bike Model: %s. %s (%d):\n", m_aPartNames[CVehicleNames::kGlass].c_str(),
                model, __FILE__, __LINE__);
  const ORV::TString<char> glassName = names.GetVariantName(CVehicleNames::kGlass, 0, 0).GetQualifiedName();
  ITexture* glassTexture = FindSharedTexture(glassName.c_str());
  if (!glassTexture)
    ORV::Report("\n Glass Texture: %s not found. Bike Model: %s. %s (%d):\n", glassName.c_str(), model, __FILE__,
                __LINE__);
  if (glass && glassTexture)
    SetModelMaterialTextures(glass, glassTexture, nullptr, nullptr,
                             names.GetPartEntry(CVehicleNames::kGlass, 0).GetQualifiedName().c_str());
  // 6. Rims and their blurred twins.
  SetupRims(names, m_aWheels[kFront], CVehicleNames::kFRim, "Front");
  SetupRims(names, m_aWheels[kRear], CVehicleNames::kRRim, "Rear");
  // The blurred rims sit in pairs in the part table: entries 8 and 9 belong to the front wheel, 10
  // and 11 to the rear.
  for (int32_t i = 0; i < 2; ++i) {
    m_aWheels[kFront].m_apBlurredRim[i] = HoldPart(8 + i, m_aPartNames[8 + i].c_str());
    m_aWheels[kRear].m_apBlurredRim[i] = HoldPart(10 + i, m_aPartNames[10 + i].c_str());
  }
  // 7. Wheels: radius and half width from the models' local boxes.
  for (int32_t w = 0; w < 2; ++w) {
    // The rear wheel is the table entry right after the front one, so w serves as both wheel index
    // and part offset.
    SWheel& wheel = m_aWheels[w];
    wheel.m_pWheel = HoldPart(CVehicleNames::kFWheel + w, nullptr);
    const ORV::CAABoundingBox* box = wheel.m_pWheel ? wheel.m_pWheel->GetLocalBoundingBox() : nullptr;
    // The axle lies along X, so the Y extent is the diameter and the X extent the width: a box
    // 0.64 high and 0.12 wide gives a radius of 0.32 and a half width of 0.06. Without an assigned
    // box both stay 0, and a wheel of radius 0 is not handed to the physics.
    if (box && box->IsAssigned()) {
      wheel.m_fRadius = box->GetYDimension() * 0.5f;
      wheel.m_fHalfWidth = box->GetXDimension() * 0.5f;
    }
  }
  // 8. Blurred brake discs and the chains.
  for (int32_t i = 0; i < 2; ++i) {
    // Entries 14 and 15 are the front discs, 16 and 17 the rear ones. The null text means a bike
    // without them is not reported.
    m_aWheels[kFront].m_apBlurredBrake[i] = HoldPart(14 + i, nullptr);
    m_aWheels[kRear].m_apBlurredBrake[i] = HoldPart(16 + i, nullptr);
  }
  HoldPart(CVehicleNames::kChain, nullptr);
  HoldPart(CVehicleNames::kChain + 1, nullptr);
  // 9. Number plates, hidden.
  for (const char* plate : SharedNumberPlateNames()) {
    char qualified[256];
    std::snprintf(qualified, sizeof qualified, "%s@%s", plate, model);
    std::vector<CObject3d*> found;
    // CollectByHash is used instead of FindPart because one plate name may belong to several
    // nodes, and each of them has to be hidden and listed.
    CollectByHash(m_pModel, ORV::Hash64(qualified), found);
    for (CObject3d* o : found) {
      Hide(o);
      m_oNumberPlates.Add(o);
    }
  }
  // 10. Livery parts.
  for (int32_t part : {static_cast<int32_t>(CVehicleNames::kNumber1), static_cast<int32_t>(CVehicleNames::kNumber2)}) {
    // Both livery parts are optional, so nothing is reported, and the texture is searched for only
    // when the part exists. The material name comes from kNumber1 for both parts.
    CObject3d* livery = HoldPart(part, nullptr);
    const ORV::TString<char> name = names.GetVariantName(part, 0, 0).GetQualifiedName();
    if (ITexture* t = livery ? FindSharedTexture(name.c_str()) : nullptr)
      SetModelMaterialTextures(livery, t, nullptr, nullptr,
                               names.GetPartEntry(CVehicleNames::kNumber1, 0).GetQualifiedName().c_str());
  }
  // 11. Exhaust dummies among the chassis's own children.
  m_iExhausts = 0;
  for (int32_t i = 0; i < 2; ++i) {
    char name[256];
    std::snprintf(name, sizeof name, "DUMMY_EXHAUST%i@%s", static_cast<int>(i), model);
    const uint64_t hash = ORV::Hash64(name);
    const auto& children = m_pModel->GetChildren();
    for (unsigned c = 0; c < children.size(); ++c) {
      CObject3d* child = children[c];
      // Only a null object counts as a dummy; a drawn child of the same name is passed over.
      if (child->GetClassId() != ORV::ClassId::CNullObject || child->GetId().GetNameHash() != hash) continue;
      // Dummies are packed by the running count, not by their number: if only DUMMY_EXHAUST1
      // exists, it lands in slot 0 and the count is 1. GetExhaust relies on the slots below the
      // count being filled. These pointers carry no reference of their own.
      m_apExhaust[m_iExhausts] = child;
      m_amExhaust[m_iExhausts] = child->GetWorldMatrix();
      ++m_iExhausts;
      break;
    }
  }
  // The remaining named parts (the rider's seat among them) are held too,
  // so that GetPart answers for every entry of the table.
  for (int32_t p = 0; p < kParts; ++p)
    if (!m_apParts[p] && p != CVehicleNames::kCollision) HoldPart(p, nullptr);
  // 12. The collision shape is never drawn.
  if (CObject3d* shape = HoldPart(CVehicleNames::kCollision, nullptr))
    Hide(shape);
  else
    ORV::Report("%s not found. Bike Model: %s.  %s (%d):\n", m_aPartNames[CVehicleNames::kCollision].c_str(), model,
                __FILE__, __LINE__);
}

// Walks the preloaded textures and answers the first 2-D texture whose name hash matches, or null,
// also for a null or empty name. No reference is added for the caller.
ITexture* CKD_GraphicsComponent::FindSharedTexture(const char* name) {
  if (!name || !*name) return nullptr;
  const uint64_t hash = ORV::Hash64(name);
  const ORV::CTextureManager& textures = CRaceResourceHelper::GetInstance().GetPreloadedTextures();
  for (unsigned i = 0; i < textures.GetSize(); ++i) {
    ITexture* t = textures.GetAt(i);
    if (t && t->GetClassId() == ORV::ClassId::CDX9Texture2d && t->GetId().GetNameHash() == hash) return t;
  }
  return nullptr;
}

// SetupModel leaves the tyre textures to this method, so it has to run after Init, once the wheels
// are held. Code 5 is replaced by the current race's weather, or sunny without a race, and
// m_iWeather stores the resolved code. For example, 3 picks "tyre_rain" and its companions, while
// 2 picks "tyre_sun".
void CKD_GraphicsComponent::SetTyreSet(int32_t weather) {
  if (weather == kCurrentWeather) {
    const CDB_RaceMng* races = CDB_RaceMng::Instance();
    const CDB_GenericRace* race = races ? races->GetCurrentRace() : nullptr;
    weather = race ? race->GetWeather() : kSunny;
  }
  m_iWeather = weather;
  const bool rain = weather == kWet || weather == kRainy;
  // Done before the textures are looked up, so both wheels start with factor 1 and an empty tint
  // record even when the method returns early below.
  for (int32_t w = 0; w < 2; ++w) {
    m_aWheels[w].m_fTyreFactor = 1.0f;
    m_aTyreTint[w].Reset();
  }
  ITexture* tyre = FindSharedTexture(rain ? "tyre_rain" : "tyre_sun");
  ITexture* normal = FindSharedTexture(rain ? "tyre_rain_n" : "tyre_sun_n");
  ITexture* specular = FindSharedTexture(rain ? "tyre_rain_s" : "tyre_sun_s");
  ITexture* damage = FindSharedTexture(rain ? "damage_tyre_rain" : "damage_tyre_sun");
  // Either picture alone is enough to go on, since null textures leave their slots untouched; a
  // normal or specular map on its own is not.
  if (!tyre && !damage) return;
  char material[256];
  std::snprintf(material, sizeof material, "tyre@%s", m_oModelName.c_str());
  for (const SWheel& w : m_aWheels) {
    SetModelMaterialTextures(w.m_pWheel, tyre, normal, specular, material);
    SetModelDamageTextures(w.m_pWheel, damage, nullptr, material);
  }
}

void CKD_GraphicsComponent::SetModelMaterialTextures(CObject3d* model, ITexture* diffuse, ITexture* normal,
                                                     ITexture* specular, const char* material) {
  RenderLib::SetModelMaterialTextures(model, diffuse, normal, specular, material);
}

// Every material of that name in the model is changed, not just the first. A null texture keeps
// the slot's present picture, as with the null damage normal map that SetTyreSet passes.
void CKD_GraphicsComponent::SetModelDamageTextures(CObject3d* model, ITexture* damage, ITexture* damageNormal,
                                                   const char* material) {
  if (!material) return;
  const uint64_t hash = ORV::Hash64(material);
  ForEachMaterial(model, [&](ORV::INGMaterial& m) {
    if (m.GetId().GetNameHash() != hash) return;
    SetSlot(m, ORV::MR_Pass0_SecondaryTexture, damage);
    SetSlot(m, ORV::MR_SecondaryNormalMapTexture, damageNormal);
  });
}

// Writes null straight into the slots, because SetSlot would take a null as "no change". The
// damage slots are not touched.
void CKD_GraphicsComponent::ClearModelTextures(CObject3d* model) {
  ForEachMaterial(model, [](ORV::INGMaterial& m) {
    for (ORV::eMaterialResource slot : {ORV::MR_Pass0_Texture, ORV::MR_NormalMapTexture, ORV::MR_SpecularMapTexture})
      if (m.HasResource(slot)) m.SetResource(slot, nullptr);
  });
}

// ---- collision box

bool CKD_GraphicsComponent::GetBoundingBox12(GVector3 out[12]) const {
  return BikeCollisionShape::ReadBox12(m_apParts[CVehicleNames::kCollision], out);
}

bool CKD_GraphicsComponent::GetBoundingBox(GVector3 out[8]) const {
  return BikeCollisionShape::ReadBox8(m_apParts[CVehicleNames::kCollision], out);
}

// Prefers the collision shape's box and falls back to the chassis's when the shape is missing or
// its box is unassigned. With neither, both corners are set to zero and the answer is false, so
// the outputs are always written.
bool CKD_GraphicsComponent::GetLocalBounds(GVector3& min, GVector3& max) const {
  const CObject3d* sources[2] = {m_apParts[CVehicleNames::kCollision], m_pModel};
  for (const CObject3d* o : sources) {
    const ORV::CAABoundingBox* box = o ? o->GetLocalBoundingBox() : nullptr;
    if (box && box->IsAssigned()) {
      min = box->GetInfVertex();
      max = box->GetSupVertex();
      return true;
    }
  }
  min = max = GVector3(0.0f, 0.0f, 0.0f);
  return false;
}

// A null vehicle unbinds the present one and is answered with null.
IKD_VehicleGraphics* CKD_GraphicsComponent::BindVehicle(CKD_Vehicle* vehicle) {
  m_pVehicle = vehicle;
  return vehicle ? this : nullptr;
}

// ---- parts and the rider

const char* CKD_GraphicsComponent::GetPartName(int32_t part) const {
  return part >= 0 && part < kParts ? m_aPartNames[part].c_str() : "";
}

// An index outside the table gives null, as does a part the model lacks. The component keeps the
// reference, so the pointer lasts only until the next Init or the destructor.
CObject3d* CKD_GraphicsComponent::GetPart(int32_t part) const {
  return part >= 0 && part < kParts ? m_apParts[part] : nullptr;
}

// Resets both the scene object and the component's pose matrix. With only the object reset, the
// old pose would still be in the matrix that the render jobs take their values from. SetupModel
// registers the handlebar, the suspensions and the rims.
void CKD_GraphicsComponent::RestoreRestPose() {
  for (SRestPose& r : m_aRest) {
    r.object->SetLocalMatrix(r.rest);
    if (r.pose) *r.pose = r.rest;
  }
}

// Model 1 searches below the handlebar; other values search the whole bike. Value 2 names the
// chassis, which after set-up is the same object as m_pModel.
CObject3d* CKD_GraphicsComponent::FindBikeNode(int model, uint64_t nameHash) {
  CObject3d* root = m_pModel;
  if (model == 1) root = m_apParts[CVehicleNames::kHandle];
  if (model == 2) root = m_apParts[CVehicleNames::kChassis];
  return CRaceResourceHelper::FindObject3dInTreeByHash(root, nameHash);
}

// Without a sync queue the request is dropped, so the queue must be set before the rider's pose
// can be finished through it.
void CKD_GraphicsComponent::QueueFinishPose(CKD_RiderComponent& rider) {
  if (m_pSyncQueue) m_pSyncQueue->Queue(rider);
}
