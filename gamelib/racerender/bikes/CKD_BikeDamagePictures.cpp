/*
 * Swaps the textures of a bike and its rider for damaged versions and back. Setup collects the
 * objects' material resources, matches their textures by name hash and attaches the damaged
 * pictures that load. Check then only raises a pending flag after a hard enough contact; Show
 * makes the swap and Clear undoes it, and both lower the flag. Setup must run first, as the other
 * calls do nothing without its list.
 */
#include "gamelib/racerender/bikes/CKD_BikeDamagePictures.h"

#include <algorithm>
#include <cstdio>

#include "engine/render/Texture.h"
#include "engine/scene/Object3d.h"
#include "gamelib/renderlib/CMaterialResourceList.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "orv/ClassIds.h"
#include "orv/Hash.h"

namespace bike_damage_pictures {

// The key of table entry i: Hash64 of the completed name.
bool EntryName(int32_t entry, const char* model, int32_t riderNumber, char* out, unsigned size) {
  // Bike textures are named per model, as in "brake@Bike03", rider textures by number alone.
  // snprintf returns the length it needed, so a name that does not fit is refused instead of being
  // hashed in cut form.
  if (entry < CKD_BikeDamagePictures::kBikeNames)
    return std::snprintf(out, size, "%s@%s", CKD_BikeDamagePictures::kBikeTextureNames[entry], model) < static_cast<int>(size);
  // A negative number means no rider: those entries stay invalid and only bike textures can match.
  if (riderNumber < 0) return false;
  return std::snprintf(out, size, CKD_BikeDamagePictures::kRiderTextureFormats[entry - CKD_BikeDamagePictures::kBikeNames],
                       static_cast<int>(riderNumber)) < static_cast<int>(size);
}

// A damaged picture of the saved texture's class, loaded; null when the
// class is not a texture class or the file does not load.
ORV::ITexture* LoadPicture(uint32_t classId, const char* path) {
  if (classId != ORV::ClassId::CDX9Texture2d && classId != ORV::ClassId::CDX9CubeTexture) return nullptr;
  ORV::ITexture* t = ORV::CTextureManager::Create(classId);
  if (!t) return nullptr;
  const unsigned kMipsFromFile = static_cast<unsigned>(-2);
  ORV::eTEXTURERESULT r = ORV::TEXRESULT_FAILURE;
  // Flat and cube textures load through separate interfaces. An object that offers neither keeps
  // the failure result and is released below.
  if (auto* flat = dynamic_cast<ORV::ITexture2d*>(t))
    r = flat->InitializeFromFile(ORV::TString<char>(path), ORV::TString<char>(""), kMipsFromFile,
                                 ORV::TEXMEMPOOL_MANAGED, 0);
  else if (auto* cube = dynamic_cast<ORV::ICubeTexture*>(t))
    r = cube->InitializeFromFile(ORV::TString<char>(path), ORV::TString<char>(""), kMipsFromFile,
                                 ORV::TEXMEMPOOL_MANAGED, 0);
  if (r != ORV::TEXRESULT_SUCCESS) {
    t->Release();
    return nullptr;
  }
  return t;
}

}  // namespace bike_damage_pictures

using namespace bike_damage_pictures;

// An entry's position is its index everywhere: bike names come first and rider formats follow from
// kBikeNames on, so EntryName and PicturePath must split the range at the same point.
const char* const CKD_BikeDamagePictures::kBikeTextureNames[kBikeNames] = {
    "brake",    "Chassis_s", "ChassisA",  "ChassisB",  "ChassisC",  "ChassisD",    "ChassisE",
    "ChassisF", "glassA_0",  "glassA_1",  "glassB_0",  "glassB_1",  "glassC_0",    "glassC_1",
    "glassD_0", "glassD_1",  "glassE_0",  "glassE_1",  "mechanics", "mechanics_s", "numberA_0",
    "numberA_1", "numberB_0", "numberB_1", "numberC_0", "numberC_1", "numberD_0",  "numberD_1",
    "numberE_0", "numberE_1", "rim",       "rimA",      "rimB",      "rimE"};
const char* const CKD_BikeDamagePictures::kRiderTextureFormats[kRiderNames] = {
    "suit%02i", "suit%02i_N", "suit%02i_mask", "visiera%02i", "visiera%02i_mask"};

CKD_BikeDamagePictures::CKD_BikeDamagePictures() = default;
CKD_BikeDamagePictures::~CKD_BikeDamagePictures() { Release(); }

// For model "Bike03", entry 0 gives Bikes\Bike03\Pictures\Damage_brake.dds; rider number 7 gives
// Rider\Pictures\Damage_suit07.dds for the first rider entry. A path that does not fit returns
// false.
bool CKD_BikeDamagePictures::PicturePath(int32_t entry, const char* model, int32_t riderNumber, char* out,
                                         unsigned size) {
  if (entry < 0 || entry >= kNames || !model || !out || size == 0) return false;
  if (entry < kBikeNames)
    return std::snprintf(out, size, "Bikes\\%s\\Pictures\\Damage_%s.dds", model, kBikeTextureNames[entry]) <
           static_cast<int>(size);
  if (riderNumber < 0) return false;
  char name[64];
  std::snprintf(name, sizeof name, kRiderTextureFormats[entry - kBikeNames], static_cast<int>(riderNumber));
  return std::snprintf(out, size, "Rider\\Pictures\\Damage_%s.dds", name) < static_cast<int>(size);
}

void CKD_BikeDamagePictures::Setup(ORV::CObject3d* const* objects, unsigned count, const char* model,
                                   int32_t riderNumber, float damageSpeed, RenderLib::CRenderLibThread* thread) {
  Release();
  if (!model) model = "";
  // Kept squared so that Check can compare squared lengths without a root.
  m_fDamageSpeed2 = damageSpeed * damageSpeed;
  m_bPending = false;
  m_pList = std::make_unique<CMaterialResourceList>();
  m_pList->SetSyncThread(thread);
  for (unsigned i = 0; i < count; ++i)
    if (objects[i]) m_pList->Collect(objects[i]);
  uint64_t keys[kNames];
  bool valid[kNames];
  for (int32_t e = 0; e < kNames; ++e) {
    char name[256];
    // Each name is hashed once here, so the search below compares only integers. An invalid entry
    // gets key 0 and is skipped through valid, not through its key.
    valid[e] = EntryName(e, model, riderNumber, name, sizeof name);
    keys[e] = valid[e] ? ORV::Hash64(name) : 0;
  }
  bool attempted[kNames] = {};
  ORV::ITexture* loaded[kNames] = {};
  for (unsigned r = 0; r < m_pList->GetCount(); ++r) {
    const CMaterialResourceList::Record& record = m_pList->GetRecord(r);
    const auto* saved = dynamic_cast<const ORV::ITexture*>(record.saved);
    if (!saved) continue;
    const uint64_t key = saved->GetId().GetNameHash();
    for (int32_t e = 0; e < kNames; ++e) {
      if (!valid[e] || keys[e] != key) continue;
      // Several records may use one texture: the picture is loaded at the first match and shared,
      // and a failed load is not tried again for later records.
      if (!attempted[e]) {
        attempted[e] = true;
        char path[512];
        if (PicturePath(e, model, riderNumber, path, sizeof path)) loaded[e] = LoadPicture(saved->GetClassId(), path);
      }
      if (loaded[e]) m_pList->SetReplacement(r, loaded[e]);
      break;
    }
  }
  // The list holds its own references on the pictures it uses.
  for (ORV::ITexture* t : loaded)
    if (t) t->Release();
  // Left until every replacement is set; GetSwapCount then reports the records that remain.
  m_pList->Prune();
}

// Does nothing while the damage is already shown or with fewer than two contacts. The fastest
// contact decides, and reaching the threshold is enough: at a damage speed of 10, a velocity of
// (6, 0, 8) gives 100 against 100 and counts. A weaker hit never lowers a flag already raised.
void CKD_BikeDamagePictures::Check(const SKD_ColliData* contacts, int32_t count) {
  if (!m_pList || !m_pList->IsRestored() || !contacts || count < 2) return;
  float most = 0.0f;
  for (int32_t i = 0; i < count; ++i) most = std::max(most, contacts[i].m_vVelocity.Length2());
  if (most >= m_fDamageSpeed2) m_bPending = true;
}

void CKD_BikeDamagePictures::Show() {
  if (!m_pList) return;
  m_pList->Apply();
  m_bPending = false;
}

// Also drops a hit that was pending but not yet shown.
void CKD_BikeDamagePictures::Clear() {
  if (!m_pList) return;
  m_pList->Restore();
  m_bPending = false;
}

// Used by the destructor and at the start of Setup; a second call finds no list and returns.
void CKD_BikeDamagePictures::Release() {
  if (!m_pList) return;
  m_pList->Clear();
  m_pList.reset();
  m_bPending = false;
}

// Asks the list itself instead of keeping a flag, so the answer follows Show and Clear directly.
bool CKD_BikeDamagePictures::IsShown() const { return m_pList && !m_pList->IsRestored(); }

unsigned CKD_BikeDamagePictures::GetSwapCount() const { return m_pList ? m_pList->GetCount() : 0; }
