/*
 * Turns the animation list document into a table of reference-counted animations and hands them
 * out by id and level. Load walks the document's elements once, gathers each entry's values in two
 * structs, one carried over from entry to entry and one fresh for each, and passes the finished
 * animation to Insert, which takes over its reference. Find answers from the table through a
 * one-entry cache, and Get adds reading the key data when it is not there yet. Any change of what
 * a key holds must also reset the cache, as Insert and Clear do.
 */
#include "gamelib/vehicles/rider/CKD_AnimationSet.h"

#include <cstdio>
#include <cstring>

#include "gamelib/vehicles/rider/CKD_RiderComponent.h"
#include "gamelib/vehicles/rider/RiderLimbMask.h"
#include "gamelib/vehicles/rider/RiderXml.h"
#include "libs/physics/PhysicsReport.h"
#include "orv/Memory.h"

namespace {

constexpr const char* kAnimSetFunction = "CKD_AnimationSet::Load";

// The keys an entry inherits from the one before it.
struct SAnimEntryKeys {
  char name[256] = {};
  int32_t id = 0;
  int32_t subBone = -1;
  bool autoload = false;
  // Zero until an entry gives "NumOfLod", and Load skips an entry whose count is not above the
  // level, so the first entry needs one.
  int32_t lods = 0;
  int32_t group = 0;
  float threshold = 0.0f;
  bool skipFirst = false;
};

// What an entry owns alone.
struct SAnimEntryOwn {
  char file[256] = {};
  bool hasFile = false;
  uint8_t startMask = 0;
  uint8_t endMask = 0;
  // Summed over the entry's "Height" elements and divided by their number in Load: 0.2 and 0.4
  // give 0.3, none gives 0.
  float heightSum = 0.0f;
  int heights = 0;
  ORV::SKD_BodyBoxKey keys[ORV::SKD_BodyBoxKeys::kKeys] = {};
  int keyCount = 0;      // "NumKeyFrame"
  int keysRead = 0;      // "KeyFrame" elements taken
  bool keysValid = true;
};

// Expects three comma-separated numbers such as "0.5, 1, -2"; blanks around the commas are
// optional. With fewer than three, v keeps its value.
bool ReadAnimVector(CKD_AbsXmlElement* e, ORV::GVector3& v) {
  char text[128];
  if (!riderxml::CopyText(e, text, sizeof text)) return false;
  float x = 0, y = 0, z = 0;
  if (std::sscanf(text, "%f , %f , %f", &x, &y, &z) != 3) return false;
  v = ORV::GVector3(x, y, z);
  return true;
}

void ReadAnimConstraint(CKD_AbsXmlElement* c, SAnimEntryOwn& own) {
  char text[64];
  // Short form: the element holds bare text naming the limbs, which are then point constraints at
  // both start and end.
  if (c->m_uChildCount == 1 && c->GetFirstChild() && c->GetFirstChild()->IsText()) {
    riderxml::CopyText(c, text, sizeof text);
    const uint8_t mask = ParseLimbMask(text);
    own.startMask |= ConstraintBits(mask, KD_CONSTRAINT_POINT);
    own.endMask |= ConstraintBits(mask, KD_CONSTRAINT_POINT);
    return;
  }
  uint8_t mask = 0;
  eKD_ConstraintKind start = KD_CONSTRAINT_POINT, end = KD_CONSTRAINT_POINT;
  for (CKD_AbsXmlElement* e = c->GetFirstChild(); e; e = e->m_poNext) {
    if (riderxml::SameTag(e, "Object")) {
      riderxml::CopyText(e, text, sizeof text);
      mask = ParseLimbMask(text);
    } else if (riderxml::SameTag(e, "Start")) {
      riderxml::CopyText(e, text, sizeof text);
      start = ParseConstraintKind(text);
    } else if (riderxml::SameTag(e, "End")) {
      riderxml::CopyText(e, text, sizeof text);
      end = ParseConstraintKind(text);
    } else if (riderxml::SameTag(e, "Height")) {
      own.heightSum += e->GetFloat(0.0f);
      ++own.heights;
    }
  }
  // Applied after the loop, so "Object", "Start" and "End" may come in any order. The bits are
  // or-ed in, so several constraints of one entry add up.
  own.startMask |= ConstraintBits(mask, start);
  own.endMask |= ConstraintBits(mask, end);
}

void ReadAnimBoxKeys(CKD_AbsXmlElement* bb, SAnimEntryOwn& own) {
  for (CKD_AbsXmlElement* e = bb->GetFirstChild(); e; e = e->m_poNext) {
    if (riderxml::SameTag(e, "NumKeyFrame")) {
      own.keyCount = e->GetInt(0);
      own.keysRead = 0;
    } else if (riderxml::SameTag(e, "KeyFrame")) {
      // Keys before "NumKeyFrame" or beyond its count have no place.
      if (own.keysRead >= own.keyCount || own.keysRead >= ORV::SKD_BodyBoxKeys::kKeys) continue;
      ORV::SKD_BodyBoxKey& k = own.keys[own.keysRead];
      // A second "NumKeyFrame" starts again at slot 0, so the slot is cleared of what an earlier
      // key left there.
      k = ORV::SKD_BodyBoxKey{};
      for (CKD_AbsXmlElement* f = e->GetFirstChild(); f; f = f->m_poNext) {
        if (riderxml::SameTag(f, "Num")) {
          k.m_cNum = static_cast<int8_t>(f->GetInt(0));
        } else if (riderxml::SameTag(f, "Max")) {
          if (!ReadAnimVector(f, k.m_vMax)) own.keysValid = false;
        } else if (riderxml::SameTag(f, "Min")) {
          if (!ReadAnimVector(f, k.m_vMin)) own.keysValid = false;
        }
      }
      ++own.keysRead;
    }
  }
}

}  // namespace

// Takes over the caller's reference. The id must already be the full key, 0 to 511. A later entry
// with the same key replaces the earlier one and leaves the count unchanged.
void CKD_AnimationSet::Insert(ORV::CKD_SkelAnimation* animation) {
  ORV::CKD_SkelAnimation*& slot = m_apByKey[animation->m_iId];
  if (slot) {
    slot->Release();
    --m_uCount;
  }
  slot = animation;
  ++m_uCount;
  // The cache may hold the animation just released, or a null from a search made before this key
  // was filled.
  m_iCachedKey = -1;
  m_pCached = nullptr;
}

// True means the document was read, not that each entry made it into the set: unusable entries are
// skipped one by one.
bool CKD_AnimationSet::Load(const char* path, int level, unsigned targets, IKD_RiderResources* resources) {
  if (level < 0 || level > kMaxLevel) return false;
  riderxml::Document doc(path);
  CKD_AbsXmlElement* root = doc.Root();
  if (!root) return false;
  char folder[256] = {};
  SAnimEntryKeys keys;
  for (CKD_AbsXmlElement* e = root->GetFirstChild(); e; e = e->m_poNext) {
    if (!e->IsElement()) continue;
    if (riderxml::SameTag(e, "Path")) {
      // The folder applies to the entries after it, until the next "Path".
      if (!riderxml::CopyText(e, folder, sizeof folder)) {
        Physics::Report("strlen(Path) < 256", kAnimSetFunction, "path too long");
        folder[0] = 0;
      }
      continue;
    }
    if (riderxml::SameTag(e, "BlendingTimeToDifferentGroup")) {
      m_fBlendingTimeToDifferentGroup = e->GetFloat(0.0f);
      continue;
    }
    if (riderxml::SameTag(e, "Ver")) {
      m_iVersion = e->GetInt(0);
      continue;
    }
    SAnimEntryOwn own;
    bool usable = true;
    for (CKD_AbsXmlElement* k = e->GetFirstChild(); k; k = k->m_poNext) {
      if (riderxml::SameTag(k, "Name")) {
        if (!riderxml::CopyText(k, keys.name, sizeof keys.name)) keys.name[0] = 0;
      } else if (riderxml::SameTag(k, "Filename")) {
        own.hasFile = riderxml::CopyText(k, own.file, sizeof own.file);
        if (!own.hasFile) usable = false;
      } else if (riderxml::SameTag(k, "Id")) {
        // Written straight into the carried-over keys, so even an entry that is skipped below
        // passes its values on to the next.
        keys.id = k->GetInt(0);
      } else if (riderxml::SameTag(k, "SubBoneId")) {
        keys.subBone = k->GetInt(0);
      } else if (riderxml::SameTag(k, "Autoload")) {
        keys.autoload = k->GetInt(0) != 0;
      } else if (riderxml::SameTag(k, "NumOfLod")) {
        keys.lods = k->GetInt(0);
      } else if (riderxml::SameTag(k, "IdGroup")) {
        keys.group = k->GetInt(0);
      } else if (riderxml::SameTag(k, "Threshold")) {
        keys.threshold = k->GetFloat(0.0f);
      } else if (riderxml::SameTag(k, "SkipFirstKeyFrame")) {
        keys.skipFirst = k->GetInt(0) != 0;
      } else if (riderxml::SameTag(k, "Constraint")) {
        ReadAnimConstraint(k, own);
      } else if (riderxml::SameTag(k, "BB")) {
        ReadAnimBoxKeys(k, own);
      }
    }
    // A count of 2 admits levels 0 and 1.
    if (!own.hasFile || !usable || level >= keys.lods) continue;
    // A larger id would run into the next level's keys: 130 at level 0 is the key of id 2 at level
    // 1.
    if (keys.id < 0 || keys.id > kMaxId) {
      Physics::Report("Id <= 127", kAnimSetFunction, "animation id out of range");
      continue;
    }
    // The file name: "Path" + "Filename"; finer levels carry "_B", "_C"...
    char file[512];
    int n = std::snprintf(file, sizeof file, "%s%s", folder, own.file);
    if (n < 0 || static_cast<size_t>(n) >= sizeof file) continue;
    // The last four characters are cut as the extension: "Ride.anm" becomes "Ride_B.anm" at level
    // 1 and "Ride_C.anm" at level 2. The second buffer is needed because snprintf must not write
    // over its own source.
    if (level > 0) {
      if (n < 4) continue;
      file[n - 4] = 0;
      char withLevel[512];
      n = std::snprintf(withLevel, sizeof withLevel, "%s_%c.anm", file, static_cast<char>('A' + level));
      if (n < 0 || static_cast<size_t>(n) >= sizeof withLevel) continue;
      std::memcpy(file, withLevel, static_cast<size_t>(n) + 1);
    }

    ORV::CKD_SkelAnimation* a = ORV::GMemNew<ORV::CKD_SkelAnimation>(ORV::gmem, __FILE__, __LINE__, __func__, targets);
    if (!a) continue;
    a->m_iId = level * 128 + keys.id;
    // On failure the new object is dropped before Insert, so an animation already under this key
    // stays.
    if (keys.autoload && !a->LoadAnimationBin(file, resources)) {
      a->Release();
      continue;
    }
    a->m_sName = ORV::TString<char>(keys.name);
    a->m_uStartMask = own.startMask;
    a->m_uEndMask = own.endMask;
    a->m_fConstraintHeight = own.heights ? own.heightSum / static_cast<float>(own.heights) : 0.0f;
    a->m_cLod = static_cast<int8_t>(level);
    a->m_fThreshold = keys.threshold;
    a->m_bAutoload = keys.autoload;
    a->m_uGroup = static_cast<uint8_t>(keys.group);
    a->m_bHasSubBone = keys.subBone >= 1;
    a->m_iSubBoneId = keys.subBone;
    a->m_bSkipFirstKeyFrame = keys.skipFirst;
    if (level == 0 && own.keyCount > 0) {
      // A table needs its six keys: fewer would leave keys unset between
      // them, so such a table counts as none and the box stays as it was.
      if (own.keysRead < ORV::SKD_BodyBoxKeys::kKeys || !own.keysValid) {
        Physics::Report("NumKeyFrame >= 6", kAnimSetFunction, "body box keys ignored");
      } else {
        a->m_pBoxKeys = ORV::GMemNew<ORV::SKD_BodyBoxKeys>(ORV::gmem, __FILE__, __LINE__, __func__);
        if (a->m_pBoxKeys) std::memcpy(a->m_pBoxKeys->m_aKeys, own.keys, sizeof own.keys);
      }
    }
    // Get needs the file name to read the key data later; an autoloaded animation has its data by
    // now and can drop the first key at once.
    if (!keys.autoload)
      a->m_sFileName = ORV::TString<char>(file);
    else
      a->SkipFirstKeyFrame();
    Insert(a);
  }
  return true;
}

// Misses are cached too, as null. Key -1 equals the empty cache's mark and correctly yields null.
ORV::CKD_SkelAnimation* CKD_AnimationSet::Find(int id, int level) {
  const int key = id + 128 * level;
  if (key == m_iCachedKey) return m_pCached;
  ++m_uSearches;
  m_iCachedKey = key;
  m_pCached = AtKey(key);
  return m_pCached;
}

ORV::CKD_SkelAnimation* CKD_AnimationSet::Get(int id, int level, IKD_RiderResources* resources) {
  ORV::CKD_SkelAnimation* a = Find(id, level);
  if (!a || a->m_bLoaded) return a;
  if (!a->LoadAnimationBin(a->m_sFileName.c_str(), resources) || !a->m_bLoaded) return nullptr;
  // The same step Load takes for autoloaded animations, repeated after each read because Unload
  // drops the key data.
  a->SkipFirstKeyFrame();
  return a;
}

void CKD_AnimationSet::Clear() {
  // The race table borrows the set's animations: it goes with them.
  SKD_RiderAnimTable::Instance().Reset();
  // Gives up the set's own reference; a rider that took one for his base animation still holds it.
  for (ORV::CKD_SkelAnimation*& a : m_apByKey) {
    if (a) a->Release();
    a = nullptr;
  }
  m_uCount = 0;
  m_iCachedKey = -1;
  m_pCached = nullptr;
}

// Autoloaded animations are spared because Load stores no file name for them to be read from
// again. The objects stay in the table, so the cache remains valid.
void CKD_AnimationSet::UnloadAll() {
  for (ORV::CKD_SkelAnimation* a : m_apByKey)
    if (a && a->m_bLoaded && !a->m_bAutoload) a->Unload();
}
