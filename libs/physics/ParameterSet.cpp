/*
 * Fills bike parameter blocks from built-in values and from files, and caches the resulting sets
 * for the process. The field lists are expanded into key tables and SetDefaults bodies; ReadFile
 * sends each known section of a document to its block's reader, which finds the key and stores the
 * value at a word offset. Values are layered: built-in, then the default file, then the bike's
 * file, each file replacing only what it names. The library keeps default sets and bike sets in
 * two linked lists and hands out pointers it still owns. A bike set needs its default set first,
 * since it starts as a copy of it.
 */
#include "libs/physics/ParameterSet.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

#include "libs/physics/PhysicsReport.h"
#include "orv/Memory.h"

namespace Physics {

namespace {

enum : uint8_t { kKeyFloat = 0, kKeyInt = 1, kKeyArray = 2 };

// The offset is counted in 4-byte words, so every field of a block must be 4 bytes wide or an
// array of such values. BLOCK is resolved when the list is expanded, so it must be defined around
// each table.
#define PHYSICS_KEY_F(n, d) {#n, static_cast<uint16_t>(offsetof(BLOCK, n) / 4), kKeyFloat, 1},
#define PHYSICS_KEY_I(n, d) {#n, static_cast<uint16_t>(offsetof(BLOCK, n) / 4), kKeyInt, 1},
#define PHYSICS_KEY_A(n, c, d) {#n, static_cast<uint16_t>(offsetof(BLOCK, n) / 4), kKeyArray, c},
#define PHYSICS_KEY_NONE(n, d)

#define BLOCK VehicleParams
const ParamKey kVehicleKeys[] = {
    PHYSICS_VEHICLE_FIELDS(PHYSICS_KEY_F, PHYSICS_KEY_I, PHYSICS_KEY_A, PHYSICS_KEY_NONE)};
#undef BLOCK
#define BLOCK WheelParams
const ParamKey kWheelKeys[] = {
    PHYSICS_WHEEL_FIELDS(PHYSICS_KEY_F, PHYSICS_KEY_I, PHYSICS_KEY_A, PHYSICS_KEY_NONE)};
#undef BLOCK
#define BLOCK EngineParams
const ParamKey kEngineKeys[] = {
    PHYSICS_ENGINE_FIELDS(PHYSICS_KEY_F, PHYSICS_KEY_I, PHYSICS_KEY_A, PHYSICS_KEY_NONE)};
#undef BLOCK
#define BLOCK FallParams
const ParamKey kFallKeys[] = {PHYSICS_FALL_FIELDS(PHYSICS_KEY_F, PHYSICS_KEY_I, PHYSICS_KEY_A, PHYSICS_KEY_NONE)};
#undef BLOCK
#define BLOCK RiderParams
const ParamKey kRiderKeys[] = {PHYSICS_RIDER_FIELDS(PHYSICS_KEY_F, PHYSICS_KEY_I, PHYSICS_KEY_A, PHYSICS_KEY_NONE)};
#undef BLOCK
#define BLOCK ModifierParams
const ParamKey kModifierKeys[] = {
    PHYSICS_MODIFIER_FIELDS(PHYSICS_KEY_F, PHYSICS_KEY_I, PHYSICS_KEY_A, PHYSICS_KEY_NONE)};
#undef BLOCK

#undef PHYSICS_KEY_F
#undef PHYSICS_KEY_I
#undef PHYSICS_KEY_A
#undef PHYSICS_KEY_NONE

template <size_t N>
const ParamKey* FindKey(const ParamKey (&keys)[N], const char* name) {
  for (const ParamKey& k : keys)
    if (std::strcmp(k.m_szName, name) == 0) return &k;
  return nullptr;
}

void StoreKey(ParamDocSource& src, const void* element, const ParamKey& key, void* block) {
  uint32_t* words = static_cast<uint32_t*>(block) + key.m_uWord;
  switch (key.m_uKind) {
    case kKeyFloat: {
      const float v = src.GetFloat(element);
      // memcpy stores the bits without accessing a uint32_t as a float, which the aliasing rules
      // forbid.
      std::memcpy(words, &v, 4);
      break;
    }
    case kKeyInt: {
      const int32_t v = src.GetInt(element);
      std::memcpy(words, &v, 4);
      break;
    }
    default: {
      float values[64];
      // Starts from the current values, so a file with three entries for a five-entry array
      // changes the first three and leaves the last two.
      std::memcpy(values, words, key.m_uCount * 4u);
      ReadFloatArray(src, element, values, key.m_uCount);
      std::memcpy(words, values, key.m_uCount * 4u);
      break;
    }
  }
}

// Walks the keys of one section in document order; a key that matches none
// of the block's keys is skipped. Either block may be null.
template <size_t N>
void ReadSection(ParamDocSource& src, const void* section, const ParamKey (&keys)[N], void* blockA, void* blockB) {
  const int count = src.GetChildCount(section);
  const void* child = count > 0 ? src.GetFirstChild(section) : nullptr;
  char name[64];
  for (int i = 0; i < count && child; ++i) {
    if (src.GetName(child, name, sizeof name)) {
      if (const ParamKey* key = FindKey(keys, name)) {
        if (blockA) StoreKey(src, child, *key, blockA);
        if (blockB) StoreKey(src, child, *key, blockB);
      }
    }
    child = src.GetNextSibling(child);
  }
}

ParamDocSource* g_pSource = nullptr;

}  // namespace

// ---------------------------------------------------------------- defaults

#define PHYSICS_SET_F(n, d) n = d;
#define PHYSICS_SET_I(n, d) n = d;
// An initializer shorter than c leaves the remaining entries zero, and a longer one fails to
// compile.
#define PHYSICS_SET_A(n, c, d)                         \
  {                                                    \
    static const float kInit[c] = {PHYSICS_UNPAREN d}; \
    std::memcpy(n, kInit, sizeof kInit);               \
  }
#define PHYSICS_UNPAREN(...) __VA_ARGS__

void VehicleParams::SetDefaults() {
  PHYSICS_VEHICLE_FIELDS(PHYSICS_SET_F, PHYSICS_SET_I, PHYSICS_SET_A, PHYSICS_SET_F)
}
void WheelParams::SetDefaults() { PHYSICS_WHEEL_FIELDS(PHYSICS_SET_F, PHYSICS_SET_I, PHYSICS_SET_A, PHYSICS_SET_F) }
void EngineParams::SetDefaults() {
  PHYSICS_ENGINE_FIELDS(PHYSICS_SET_F, PHYSICS_SET_I, PHYSICS_SET_A, PHYSICS_SET_F)
}
void FallParams::SetDefaults() { PHYSICS_FALL_FIELDS(PHYSICS_SET_F, PHYSICS_SET_I, PHYSICS_SET_A, PHYSICS_SET_F) }
void RiderParams::SetDefaults() { PHYSICS_RIDER_FIELDS(PHYSICS_SET_F, PHYSICS_SET_I, PHYSICS_SET_A, PHYSICS_SET_F) }
void ModifierParams::SetDefaults() {
  PHYSICS_MODIFIER_FIELDS(PHYSICS_SET_F, PHYSICS_SET_I, PHYSICS_SET_A, PHYSICS_SET_F)
}

#undef PHYSICS_SET_F
#undef PHYSICS_SET_I
#undef PHYSICS_SET_A

// ---------------------------------------------------------------- readers

int ReadFloatArray(ParamDocSource& src, const void* element, float* values, int capacity) {
  const int count = src.GetChildCount(element);
  const void* child = count > 0 ? src.GetFirstChild(element) : nullptr;
  int stored = 0;
  for (int i = 0; i < count && child; ++i) {
    // Tested before each store: with capacity 5 and seven children, five are stored, one report is
    // made and 5 is returned.
    if (stored >= capacity) {
      // More children than the array has entries: the rest are not ours.
      Report("i < capacity", "Physics::ReadFloatArray", "too many array values");
      break;
    }
    values[stored++] = src.GetFloat(child);
    child = src.GetNextSibling(child);
  }
  return stored;
}

void VehicleParams::Read(ParamDocSource& src, const void* section) {
  ReadSection(src, section, kVehicleKeys, this, nullptr);
}

// Changes the block in place and is not repeatable: a second call would scale again, taking
// fSkidSteerTime from 0.5 to 1 and then to 2. Call it after the last file is read, since reading a
// key later puts back an unscaled value.
void VehicleParams::ScaleDisturbances() {
  // Maps a probability below 0.001, including 0, to -1 and leaves others as they are: 0.2 stays
  // 0.2.
  auto never = [](float v) { return v < 0.001f ? -1.0f : v; };
  fSkidSteerTime *= 2.0f;
  fWeaveBrakeIntens *= 2.5f;
  fWeaveBrakeSpeed *= 2.6f;
  fWeaveBrakeThreshold *= 0.2f;
  fWeaveFrontBrakeIntens *= 1.3f;
  fWeaveFrontBrakeSpeed *= 6.0f;
  fWeaveFrontBrakeThreshold *= 0.2f;
  fWeaveAccelMinAcceleration *= fWeaveAccelMinAcceleration;
  fWeaveAccelMinSpeed /= 3.6f;
  fWeaveRearBrakeBlock *= 5.0f;
  fWobbleIntens *= 0.125f;
  fSkidHiSideMoveThreshold *= 127.0f;
  fSkidHiSideProbability = never(fSkidHiSideProbability);
  fWeaveFrontBrakeProbability = never(fWeaveFrontBrakeProbability);
  fWeaveRearBrakeProbability = never(fWeaveRearBrakeProbability);
  fWeaveAccelProbability = never(fWeaveAccelProbability);
  fWobbleProbability = never(fWobbleProbability);
  fAfterWheelieIntensity *= 0.05f;
}

void WheelParams::Read(ParamDocSource& src, const void* section, WheelParams* front, WheelParams* rear) {
  ReadSection(src, section, kWheelKeys, front, rear);
}

void EngineParams::Read(ParamDocSource& src, const void* section) {
  ReadSection(src, section, kEngineKeys, this, nullptr);
  // The gearbox tables hold reverse, neutral and at most six gears.
  if (iNumGears < 1 || iNumGears > kMaxGears) {
    Report("iNumGears <= 6", "Physics::EngineParams::Read", "iNumGears out of range");
    // A count of 0 becomes 1 and a count of 9 becomes kMaxGears, so that TopGear() stays inside
    // afGearRatios.
    iNumGears = iNumGears < 1 ? 1 : kMaxGears;
  }
}

void FallParams::Read(ParamDocSource& src, const void* section) { ReadSection(src, section, kFallKeys, this, nullptr); }

void RiderParams::Read(ParamDocSource& src, const void* section) {
  ReadSection(src, section, kRiderKeys, this, nullptr);
}

void ModifierParams::Read(ParamDocSource& src, const void* section) {
  ReadSection(src, section, kModifierKeys, this, nullptr);
}

// ---------------------------------------------------------------- sets

ParameterSet::ParameterSet() : m_pNext(nullptr) {
  SetBuiltInValues();
  m_szDefaultPath[0] = 0;
  m_szBikePath[0] = 0;
}

void ParameterSet::SetBuiltInValues() {
  m_Vehicle.SetDefaults();
  m_FrontWheel.SetDefaults();
  m_RearWheel.SetDefaults();
  m_Engine.SetDefaults();
  m_MinModifiers.SetDefaults();
  m_MaxModifiers.SetDefaults();
  m_Fall.SetDefaults();
  m_Rider.SetDefaults();
}

void ParameterSet::LoadDefault() {
  // Resets first, so a key removed from the file since the last load returns to its built-in
  // value. If the file cannot be read, the built-in values stand.
  SetBuiltInValues();
  ReadFile(m_szDefaultPath);
}

void ParameterSet::CopyValuesFrom(const ParameterSet& o) {
  if (&o == this) return;
  // Copies only the value words at the start of the object. The paths must lie after them, since
  // GetParameterSet reads m_szBikePath right after this copy.
  std::memcpy(static_cast<void*>(this), &o, kParameterSetValues * 4);
}

// Returns true once a root element is found, even if no section or key in it is known. On false
// the values are unchanged.
bool ParameterSet::ReadFile(const char* path) {
  ParamDocSource* src = GetParamDocSource();
  if (!src || !path) return false;
  void* doc = src->OpenDocument(path);
  if (!doc) return false;
  bool ok = false;
  if (src->LoadDocument(doc)) {
    if (const void* root = src->GetRoot(doc)) {
      ok = true;
      const int count = src->GetChildCount(root);
      const void* section = count > 0 ? src->GetFirstChild(root) : nullptr;
      char name[32];
      for (int i = 0; i < count && section; ++i) {
        if (src->GetName(section, name, sizeof name)) {
          if (!std::strcmp(name, "Vehicle"))
            m_Vehicle.Read(*src, section);
          else if (!std::strcmp(name, "Wheels"))
            WheelParams::Read(*src, section, &m_FrontWheel, &m_RearWheel);
          else if (!std::strcmp(name, "Front"))
            WheelParams::Read(*src, section, &m_FrontWheel, nullptr);
          else if (!std::strcmp(name, "Rear"))
            WheelParams::Read(*src, section, nullptr, &m_RearWheel);
          else if (!std::strcmp(name, "Engine"))
            m_Engine.Read(*src, section);
          else if (!std::strcmp(name, "MinModifiers"))
            m_MinModifiers.Read(*src, section);
          else if (!std::strcmp(name, "MaxModifiers"))
            m_MaxModifiers.Read(*src, section);
          else if (!std::strcmp(name, "Fall"))
            m_Fall.Read(*src, section);
          else if (!std::strcmp(name, "Rider"))
            m_Rider.Read(*src, section);
        }
        section = src->GetNextSibling(section);
      }
    }
  }
  // Reached for every document that was opened, including one that failed to load, so each
  // successful open is paired with one close.
  src->CloseDocument(doc);
  return ok;
}

// ---------------------------------------------------------------- library

namespace {

bool CopyPath(char* dst, const char* src) {
  const size_t n = std::strlen(src);
  // A length equal to kParamPathSize is refused too, because the terminator needs a byte; dst is
  // then untouched.
  if (n >= kParamPathSize) return false;
  std::memcpy(dst, src, n + 1);
  return true;
}

// Builds the set with placement new in allocator memory, so it must be released by an explicit
// destructor call and Dealloc, as ~ParameterLibrary does, not with delete.
ParameterSet* NewSet() {
  ORV::IAllocator* allocator = ORV::IAllocator::Instance();
  void* block = allocator ? allocator->Alloc(sizeof(ParameterSet), "", 0, "", ORV::eAllocType_Object) : nullptr;
  if (!block) {
    Report("block != NULL", "Physics::ParameterLibrary", "parameter set allocation failed");
    return nullptr;
  }
  return ::new (block) ParameterSet();
}

}  // namespace

// Folds backslash to slash and ASCII upper case to lower, so Data\Bikes\A.xml equals
// data/bikes/a.xml. Nothing else is normalised: a doubled slash makes two paths differ.
bool SameParamPath(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char ca = *a, cb = *b;
    if (ca == '\\') ca = '/';
    if (cb == '\\') cb = '/';
    if (ca >= 'A' && ca <= 'Z') ca = static_cast<char>(ca - 'A' + 'a');
    if (cb >= 'A' && cb <= 'Z') cb = static_cast<char>(cb - 'A' + 'a');
    if (ca != cb) return false;
    if (!ca) return true;
  }
}

ParameterLibrary::~ParameterLibrary() {
  ORV::IAllocator* allocator = ORV::IAllocator::Instance();
  for (ParameterSet* list : {m_pDefaultSets, m_pBikeSets}) {
    while (list) {
      ParameterSet* next = list->m_pNext;
      list->~ParameterSet();
      if (allocator) allocator->Dealloc(list, "", 0, "", ORV::eAllocType_Object);
      list = next;
    }
  }
  m_pDefaultSets = m_pBikeSets = nullptr;
}

bool ParameterLibrary::MakeDefaultPath(const char* directory, char* buffer) {
  const int n = std::snprintf(buffer, kParamPathSize, "Data\\Bikes\\%s\\default.xml", directory);
  // snprintf returns the length it needed, so a result of kParamPathSize or more means a cut-off
  // path; the buffer is emptied rather than left holding one.
  if (n < 0 || static_cast<size_t>(n) >= kParamPathSize) {
    buffer[0] = 0;
    return false;
  }
  return true;
}

bool ParameterLibrary::MakeBikePath(const char* bike, const char* directory, char* buffer) {
  // The directory comes first in the path although bike is the first argument: bike "b" in
  // directory "d" gives Data\Bikes\d\b.xml.
  const int n = std::snprintf(buffer, kParamPathSize, "Data\\Bikes\\%s\\%s.xml", directory, bike);
  if (n < 0 || static_cast<size_t>(n) >= kParamPathSize) {
    buffer[0] = 0;
    return false;
  }
  return true;
}

ParameterSet* ParameterLibrary::GetDefaultSet(const char* defaultPath, bool reload) {
  if (!defaultPath) return nullptr;
  for (ParameterSet* s = m_pDefaultSets; s; s = s->m_pNext) {
    if (SameParamPath(s->m_szDefaultPath, defaultPath)) {
      // Reloads in place, so pointers handed out earlier stay valid and see the new values.
      if (reload) s->LoadDefault();
      return s;
    }
  }
  if (std::strlen(defaultPath) >= kParamPathSize) {
    Report("len < 260", "Physics::ParameterLibrary::GetDefaultSet", "path too long");
    return nullptr;
  }
  ParameterSet* s = NewSet();
  if (!s) return nullptr;
  CopyPath(s->m_szDefaultPath, defaultPath);
  s->m_szBikePath[0] = 0;
  s->m_pNext = m_pDefaultSets;
  m_pDefaultSets = s;
  // The outcome is not checked: when the file is missing, the set stays cached with built-in
  // values and is read again only on a reload.
  s->LoadDefault();
  return s;
}

ParameterSet* ParameterLibrary::GetParameterSet(const char* defaultPath, const char* bikePath, bool reload) {
  if (!defaultPath || !bikePath) return nullptr;
  for (ParameterSet* s = m_pBikeSets; s; s = s->m_pNext) {
    if (SameParamPath(s->m_szDefaultPath, defaultPath) && SameParamPath(s->m_szBikePath, bikePath)) {
      if (!reload) return s;
      // Refreshes the shared default set first. Other bike sets made from it keep their own copies
      // until they are reloaded themselves.
      ParameterSet* def = GetDefaultSet(defaultPath, true);
      if (!def) return nullptr;
      s->CopyValuesFrom(*def);
      s->ReadFile(s->m_szBikePath);
      s->m_FrontWheel.fTraction = 0.0f;
      s->m_RearWheel.fTraction = 1.0f;
      return s;
    }
  }
  // Both lengths are checked before anything is created, so the CopyPath calls below cannot fail
  // and a rejected request links no set.
  if (std::strlen(defaultPath) >= kParamPathSize || std::strlen(bikePath) >= kParamPathSize) {
    Report("len < 260", "Physics::ParameterLibrary::GetParameterSet", "path too long");
    return nullptr;
  }
  ParameterSet* def = GetDefaultSet(defaultPath, false);
  if (!def) return nullptr;
  ParameterSet* s = NewSet();
  if (!s) return nullptr;
  CopyPath(s->m_szDefaultPath, defaultPath);
  CopyPath(s->m_szBikePath, bikePath);
  s->m_pNext = m_pBikeSets;
  m_pBikeSets = s;
  s->CopyValuesFrom(*def);
  s->ReadFile(s->m_szBikePath);
  // Set after the bike's file is read, so an fTraction in either file has no effect on the
  // finished set.
  s->m_FrontWheel.fTraction = 0.0f;
  s->m_RearWheel.fTraction = 1.0f;
  return s;
}

ParameterLibrary* GetParameterLibrary() {
  // Static storage: one library per process, alive to the end, and its
  // creation cannot fail.
  static ParameterLibrary s_Library;
  return &s_Library;
}

// The pointer is kept but not owned, so the source must outlive every later read. Passing null
// brings back the XML source.
void SetParamDocSource(ParamDocSource* source) { g_pSource = source; }

ParamDocSource* GetParamDocSource() { return g_pSource ? g_pSource : GetXmlParamDocSource(); }

}  // namespace Physics
