// The obstacle manager's terrain tables: the materials of the terrain files
// and the binding of the track's terrain types to them.
#include <cstdio>
#include <cstring>

#include "gamelib/vehicles/physics/CKD_ObstacleManager.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/physics/CollisionManager.h"
#include "gamelib/vehicles/physics/IKD_RaceVehicle.h"
#include "libs/physics/PhysicsReport.h"
#include "libs/xmllib/XmlFile.h"

namespace obstacle_terrains {

// ReplaceWetByTarmac reports under this name too, even when LoadEasyTerrains is its caller.
const char* const kFunction = "CKD_ObstacleManager::InitTerrains";

// Names compare without regard to ASCII letter case.
bool SameName(const char* a, const char* b) {
  // Both characters are raised to capitals before the test, so "Wet" equals "WET". The final zero
  // is compared as well: "TARMAC" and "TARMAC1" differ at the seventh character, and neither
  // string is read past its end.
  for (;; ++a, ++b) {
    const char x = (*a >= 'a' && *a <= 'z') ? static_cast<char>(*a - 32) : *a;
    const char y = (*b >= 'a' && *b <= 'z') ? static_cast<char>(*b - 32) : *b;
    if (x != y) return false;
    if (x == 0) return true;
  }
}

// Keys of a material, bit by bit in a presence mask.
enum Key {
  kName,
  kFriction,
  kMinSpeed,
  kMaxSpeed,
  kBumpIntensity,
  kBumpLength,
  kLeanThreshold,
  kGrip,
  kNoLeanGrip,
  kGripSpeedThreshold,
  kKeyCount
};

// One material as read: values already converted, and a bit for each key found. InitTerrains takes
// the values whole, defaults included; LoadEasyTerrains uses the bits to overwrite only what its
// file gives.
struct RawMaterial {
  char name[sizeof(SKD_TerrainMaterial::szTerrainName)] = {};
  bool nameTooLong = false;
  SKD_TerrainValues values{};
  unsigned present = 0;
  bool Has(Key k) const { return (present >> k) & 1u; }
};

// These stand in for absent keys and are already in the simulation's units, because ReadMaterial
// converts only the keys it found.
SKD_TerrainValues DefaultValues() { return SKD_TerrainValues{1.0f, -1.0f, -1.0f, 2.0f, 0.0f, 5.0f, 10.0f, 0.0f, 1.0f}; }

// Reads the keys of one "Material" element (the first occurrence of each)
// and converts those present to the simulation's units.
RawMaterial ReadMaterial(CKD_AbsXmlElement* material, bool wet) {
  RawMaterial m;
  m.values = DefaultValues();
  const char* gripKey = wet ? "fGripMultiplierWet" : "fGripMultiplierDry";
  const char* noLeanKey = wet ? "fNoLeanGripMultiplierWet" : "fNoLeanGripMultiplierDry";
  struct FloatKey {
    const char* name;
    Key key;
    float* target;
  };
  SKD_TerrainValues& v = m.values;
  const FloatKey keys[] = {
      {"fFriction", kFriction, &v.fFriction},
      {"fMinSpeed", kMinSpeed, &v.fMinSpeed},
      {"fMaxSpeed", kMaxSpeed, &v.fMaxSpeed},
      {"fBumpIntensity", kBumpIntensity, &v.fBumpIntensity},
      {"fBumpLength", kBumpLength, &v.fBumpLength},
      {"fLeanThreshold", kLeanThreshold, &v.fLeanThreshold},
      {gripKey, kGrip, &v.m_fGripMultiplier},
      {noLeanKey, kNoLeanGrip, &v.m_fNoLeanGripMultiplier},
      {"fGripSpeedThreshold", kGripSpeedThreshold, &v.fGripSpeedThreshold},
  };
  for (CKD_AbsXmlElement* e = material->GetFirstChild(); e; e = e->m_poNext) {
    if (!e->IsElement()) continue;
    const char* tag = e->GetNameA();
    if (!tag) continue;
    if (std::strcmp(tag, "szTerrainName") == 0) {
      if (m.Has(kName)) continue;
      m.present |= 1u << kName;
      const char* text = e->GetStringA();
      const size_t n = text ? strnlen(text, sizeof m.name) : 0;
      // A name that fills the array has no room for its final zero, so it is flagged instead of
      // stored. Shorter names are ended by the zeros the array starts with.
      if (n >= sizeof m.name) {
        m.nameTooLong = true;
      } else if (n > 0) {
        std::memcpy(m.name, text, n);
      }
      continue;
    }
    for (const FloatKey& k : keys) {
      if (std::strcmp(tag, k.name) != 0 || m.Has(k.key)) continue;
      m.present |= 1u << k.key;
      *k.target = e->GetFloat(*k.target);
      break;
    }
  }
  if (m.Has(kFriction) && v.fFriction < 0.001f) v.fFriction = 0.0f;
  if (m.Has(kMinSpeed)) {
    // Speeds are divided by 3.6, so 90 in the file becomes 25. A result below 0.001, negatives
    // included, becomes 0.
    v.fMinSpeed /= 3.6f;
    if (v.fMinSpeed < 0.001f) v.fMinSpeed = 0.0f;
  }
  if (m.Has(kMaxSpeed)) v.fMaxSpeed /= 3.6f;
  if (m.Has(kBumpIntensity)) {
    v.fBumpIntensity *= 0.2f;
    if (v.fBumpIntensity < 0.001f) v.fBumpIntensity = 0.0f;
  }
  if (m.Has(kGrip)) {
    // The floor comes before the factor, so a grip given as zero or less ends as 0.0015 and not as
    // 0.
    if (v.m_fGripMultiplier < 0.001f) v.m_fGripMultiplier = 0.001f;
    v.m_fGripMultiplier *= 1.5f;
  }
  // A negative value counts as not given: its bit is cleared and the value stays negative.
  // InitTerrains then puts the normal grip in its place, while LoadEasyTerrains keeps the value
  // already in the table.
  if (m.Has(kNoLeanGrip) && v.m_fNoLeanGripMultiplier >= 0.0f) {
    if (v.m_fNoLeanGripMultiplier < 0.001f) v.m_fNoLeanGripMultiplier = 0.001f;
    v.m_fNoLeanGripMultiplier *= 1.5f;
  } else {
    m.present &= ~(1u << kNoLeanGrip);
  }
  if (m.Has(kGripSpeedThreshold))
    v.fGripSpeedThreshold = v.fGripSpeedThreshold < 0.001f ? 0.0f : v.fGripSpeedThreshold * 0.2777778f;
  return m;
}

int CountMaterials(CKD_AbsXmlElement* root) {
  int n = 0;
  if (!root) return 0;
  for (CKD_AbsXmlElement* e = root->GetFirstChild(); e; e = e->m_poNext) {
    const char* tag = e->IsElement() ? e->GetNameA() : nullptr;
    if (tag && std::strcmp(tag, "Material") == 0) ++n;
  }
  return n;
}

bool IsMaterial(CKD_AbsXmlElement* e) {
  const char* tag = e->IsElement() ? e->GetNameA() : nullptr;
  return tag && std::strcmp(tag, "Material") == 0;
}

bool IsRoadName(const char* name) {
  static const char* const kRoad[] = {"TARMAC", "TARMAC1", "TARMAC2", "CORDOLO", "TUNNEL", "WET", "TARMACPIT"};
  for (const char* r : kRoad)
    if (SameName(name, r)) return true;
  return false;
}

// An open document of the XML manager, closed with the scope.
class TerrainDoc {
 public:
  // A document that opens but fails to load stays in m_pDoc, so that the destructor still closes
  // it. Root() then gives null: InitTerrains falls back on its built-in material and
  // LoadEasyTerrains returns.
  explicit TerrainDoc(const char* path) : m_pDoc(CKD_XmlMng::Instance().Open(path, false)) {
    m_bLoaded = m_pDoc && CKD_AbsXmlMng::Instance().Load(m_pDoc, false);
  }
  ~TerrainDoc() {
    if (m_pDoc) CKD_XmlMng::Instance().Close(m_pDoc);
  }
  TerrainDoc(const TerrainDoc&) = delete;
  TerrainDoc& operator=(const TerrainDoc&) = delete;
  CKD_AbsXmlElement* Root() const { return m_bLoaded ? m_pDoc->m_poRoot : nullptr; }
  bool Loaded() const { return m_bLoaded; }

 private:
  CKD_AbsXmlDoc* m_pDoc;
  bool m_bLoaded;
};

}  // namespace obstacle_terrains

using namespace obstacle_terrains;

// Rebuilds the tables in a fixed order: materials, the dry-track replacement, the track's types
// bound by name, then the pointers handed to the vehicles. It has to run before LoadEasyTerrains,
// which only alters materials already in the table.
void CKD_ObstacleManager::InitTerrains(bool forceDry, const char* path) {
  const bool wet = m_bWet && !forceDry;
  TerrainDoc doc(path);
  if (!doc.Loaded()) {
    char message[300];
    std::snprintf(message, sizeof message, "%s not serialized?!", path ? path : "(null)");
    Physics::Report("doc", kFunction, message);
  }
  CKD_AbsXmlElement* root = doc.Root();
  const int n = CountMaterials(root);
  if (n < 1) Physics::Report("n >= 1", kFunction, "numero di terreni in Terrains.dat < 1");
  if (n > kMaxMaterials) Physics::Report("n <= 32", kFunction, "numero di terreni in Terrains.dat eccessivo");

  m_iNumMaterials = 0;
  int position = 0;
  for (CKD_AbsXmlElement* e = root ? root->GetFirstChild() : nullptr; e && m_iNumMaterials < kMaxMaterials;
       e = e->m_poNext) {
    if (!IsMaterial(e)) continue;
    const RawMaterial raw = ReadMaterial(e, wet);
    // The position advances even for a material that is left out, so m_iMaterialIndex is the place
    // in the file and can differ from the slot. If the second of three names is too long, slots 0
    // and 1 get the indices 0 and 2.
    const int index = position++;
    if (!raw.Has(kName)) {
      Physics::Report("bTerrainNameFound", kFunction, "bTerrainNameFound");
    } else if (raw.nameTooLong) {
      // Never cut into another name: the material is left out.
      Physics::Report("strlen(szTerrainName) < 16", kFunction, "terrain name too long");
      continue;
    }
    SKD_TerrainMaterial& m = m_aMaterials[m_iNumMaterials++];
    std::memset(&m, 0, sizeof m);
    std::memcpy(m.szTerrainName, raw.name, sizeof m.szTerrainName);
    m.m_iMaterialIndex = index;
    SKD_TerrainValues& v = m.m_aValues[0];
    v = raw.values;
    // The normal grip already carries its factor of 1.5 here, so a file with grip 1 and no-lean
    // grip -1 gives 1.5 for both.
    if (v.m_fNoLeanGripMultiplier < 0.0f) v.m_fNoLeanGripMultiplier = v.m_fGripMultiplier;
    if (v.fMaxSpeed < v.fMinSpeed + 0.1f) v.fMaxSpeed = v.fMinSpeed + 0.1f;
    if (v.fBumpLength < 0.001f) v.fBumpLength = 0.001f;
    // Both value sets start equal; LoadEasyTerrains writes its file's values only to the second.
    m.m_aValues[1] = v;
  }
  if (m_iNumMaterials == 0) {
    // Without any material the wheels would have no record to read: one
    // material of the built-in values stands in.
    SKD_TerrainMaterial& m = m_aMaterials[0];
    std::memset(&m, 0, sizeof m);
    m.m_aValues[0] = m.m_aValues[1] = DefaultValues();
    m.m_aValues[0].m_fNoLeanGripMultiplier = m.m_aValues[1].m_fNoLeanGripMultiplier = 1.0f;
    m_iNumMaterials = 1;
  }
  ReplaceWetByTarmac(forceDry);

  // Bind the track's terrain types.
  int types = m_pCollisionManager ? m_pCollisionManager->GetNumOfTerrainType(m_iCollisionMap) : 0;
  if (types < 1) Physics::Report("m >= 1", kFunction, "numero di terreni nella pista < 1");
  if (types > kMaxTrackTerrains) {
    Physics::Report("m <= 32", kFunction, "numero di terreni nella pista eccessivo");
    types = kMaxTrackTerrains;
  }
  if (types < 0) types = 0;
  m_iNumTrackTerrains = types;
  m_iNumRoadMaterials = 0;
  // Slots past the track's types are filled too, and a type whose name matches no material keeps
  // the first one, so no slot is left without a record.
  for (int t = 0; t < kMaxTrackTerrains; ++t) m_ppTerrainTable[t] = &m_aMaterials[0];
  for (int t = 0; t < types; ++t) {
    char name[64] = {};
    int length = 0;
    m_pCollisionManager->GetTerrainTypeName(m_iCollisionMap, t, name, sizeof name, &length);
    for (int i = 0; i < m_iNumMaterials; ++i) {
      if (!SameName(m_aMaterials[i].szTerrainName, name)) continue;
      m_ppTerrainTable[t] = &m_aMaterials[i];
      // The list holds places in the file, not slots, and grows by track type: two types that
      // match the same road material enter its index twice.
      if (m_iNumRoadMaterials < kMaxTrackTerrains && IsRoadName(name))
        m_piRoadMaterials[m_iNumRoadMaterials++] = m_aMaterials[i].m_iMaterialIndex;
      break;
    }
  }
  GiveTablesToVehicles();
}

// Lays a second file over the second value set. A file that cannot be loaded changes nothing, and
// no material is added: names not in the table are skipped.
void CKD_ObstacleManager::LoadEasyTerrains(bool forceDry, const char* path) {
  const bool wet = m_bWet && !forceDry;
  TerrainDoc doc(path);
  CKD_AbsXmlElement* root = doc.Root();
  if (!root) return;
  for (CKD_AbsXmlElement* e = root->GetFirstChild(); e; e = e->m_poNext) {
    if (!IsMaterial(e)) continue;
    const RawMaterial raw = ReadMaterial(e, wet);
    if (!raw.Has(kName) || raw.nameTooLong) continue;
    SKD_TerrainMaterial* target = nullptr;
    for (int i = 0; i < m_iNumMaterials && !target; ++i)
      if (SameName(m_aMaterials[i].szTerrainName, raw.name)) target = &m_aMaterials[i];
    if (!target) continue;
    SKD_TerrainValues& v = target->m_aValues[1];
    const SKD_TerrainValues& r = raw.values;
    if (raw.Has(kFriction)) v.fFriction = r.fFriction;
    if (raw.Has(kMinSpeed)) v.fMinSpeed = r.fMinSpeed;
    if (raw.Has(kMaxSpeed)) v.fMaxSpeed = r.fMaxSpeed;
    // The gap is tested on the mix of new and old speeds: a new lower speed of 30 over an old
    // upper speed of 20 lifts the upper one to 30.1.
    if ((raw.Has(kMinSpeed) || raw.Has(kMaxSpeed)) && v.fMaxSpeed < v.fMinSpeed + 0.1f) v.fMaxSpeed = v.fMinSpeed + 0.1f;
    if (raw.Has(kBumpIntensity)) v.fBumpIntensity = r.fBumpIntensity;
    if (raw.Has(kBumpLength)) v.fBumpLength = r.fBumpLength < 0.001f ? 0.001f : r.fBumpLength;
    if (raw.Has(kLeanThreshold)) v.fLeanThreshold = r.fLeanThreshold;
    if (raw.Has(kGrip)) v.m_fGripMultiplier = r.m_fGripMultiplier;
    if (raw.Has(kNoLeanGrip)) v.m_fNoLeanGripMultiplier = r.m_fNoLeanGripMultiplier;
    if (raw.Has(kGripSpeedThreshold)) v.fGripSpeedThreshold = r.fGripSpeedThreshold;
  }
  ReplaceWetByTarmac(forceDry);
}

void CKD_ObstacleManager::ReplaceWetByTarmac(bool forceDry) {
  if (m_bWet && !forceDry) return;
  const SKD_TerrainMaterial* tarmac = nullptr;
  for (int i = 0; i < m_iNumMaterials && !tarmac; ++i)
    if (std::strcmp(m_aMaterials[i].szTerrainName, "TARMAC") == 0) tarmac = &m_aMaterials[i];
  for (int i = 0; i < m_iNumMaterials; ++i) {
    if (std::strcmp(m_aMaterials[i].szTerrainName, "WET") != 0) continue;
    if (!tarmac) {
      Physics::Report("tarmac", kFunction, "TARMAC NOT FOUND!");
      return;
    }
    // The whole record is copied, name, material index and both value sets, so the slot becomes a
    // second TARMAC.
    m_aMaterials[i] = *tarmac;
  }
}

void CKD_ObstacleManager::GiveTablesToVehicles() {
  for (int i = 0; i < m_iNumEntries; ++i) {
    CKD_PhysicsComponent* v = PhysicsOf(i);
    if (!v) continue;
    if (m_iNumRoadMaterials > 0) {
      v->m_nSpecialTerrains = m_iNumRoadMaterials;
      v->m_pSpecialTerrains = m_piRoadMaterials;
    }
    // The component gets pointers into the manager's own arrays, not copies. The arrays must
    // outlive that use, and values changed later by LoadEasyTerrains are seen without handing the
    // tables over again.
    v->m_ppTerrainTable = m_ppTerrainTable;
    // The size is at least 1 because slot 0 points at the first material even when the track has
    // no types.
    v->m_iTerrainTableSize = m_iNumTrackTerrains > 0 ? m_iNumTrackTerrains : 1;
    for (Physics::Wheel& w : v->m_aWheels) w.m_poTerrain = w.m_poDefaultTerrain = &m_aMaterials[0];
  }
}
