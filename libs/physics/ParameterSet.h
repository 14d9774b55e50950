// Bike parameter sets: the value blocks generated from ParamFields.h, the
// reader of the XML parameter files and the process-wide library of sets.
//
// A set is filled in three layers: built-in values, then the shared default
// file of the bike family ("Data\Bikes\<dir>\default.xml"), then the bike's
// own file ("Data\Bikes\<dir>\<bike>.xml"). The library keeps every set it
// has read, keyed by its paths (compared without regard to letter case and
// separator kind), so a second request for the same paths reads nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "libs/physics/ParamFields.h"

namespace Physics {

class ParamDocSource;

#define PHYSICS_DECL_F(n, d) float n;
#define PHYSICS_DECL_I(n, d) int32_t n;
#define PHYSICS_DECL_A(n, c, d) float n[c];

// Where the key readers find the keys of a block.
struct ParamKey {
  const char* m_szName;
  uint16_t m_uWord;   // word offset inside the block
  uint8_t m_uKind;    // 0 float, 1 int, 2 float array
  uint8_t m_uCount;   // entries of an array
};

struct VehicleParams {
  PHYSICS_VEHICLE_FIELDS(PHYSICS_DECL_F, PHYSICS_DECL_I, PHYSICS_DECL_A, PHYSICS_DECL_F)
  void SetDefaults();
  // Reads the keys of a "Vehicle" section element.
  void Read(ParamDocSource& src, const void* section);
  // The disturbance fields (skid steer time, weaves, wobble, high-side
  // move, after-wheelie) from the file's units to the working values the
  // rider aids read; a probability under 0.001 becomes -1, never.
  void ScaleDisturbances();
};

struct WheelParams {
  PHYSICS_WHEEL_FIELDS(PHYSICS_DECL_F, PHYSICS_DECL_I, PHYSICS_DECL_A, PHYSICS_DECL_F)
  void SetDefaults();
  // Reads one wheel section into the front block, the rear block or both
  // (either pointer may be null).
  static void Read(ParamDocSource& src, const void* section, WheelParams* front, WheelParams* rear);
};

struct EngineParams {
  PHYSICS_ENGINE_FIELDS(PHYSICS_DECL_F, PHYSICS_DECL_I, PHYSICS_DECL_A, PHYSICS_DECL_F)
  void SetDefaults();
  void Read(ParamDocSource& src, const void* section);
};

struct FallParams {
  PHYSICS_FALL_FIELDS(PHYSICS_DECL_F, PHYSICS_DECL_I, PHYSICS_DECL_A, PHYSICS_DECL_F)
  void SetDefaults();
  void Read(ParamDocSource& src, const void* section);
};

struct RiderParams {
  PHYSICS_RIDER_FIELDS(PHYSICS_DECL_F, PHYSICS_DECL_I, PHYSICS_DECL_A, PHYSICS_DECL_F)
  void SetDefaults();
  void Read(ParamDocSource& src, const void* section);
};

// Set-up limits, read by index by the parameter application.
struct ModifierParams {
  PHYSICS_MODIFIER_FIELDS(PHYSICS_DECL_F, PHYSICS_DECL_I, PHYSICS_DECL_A, PHYSICS_DECL_F)
  enum { kCount = 42 };
  float& operator[](int i) { return reinterpret_cast<float*>(this)[i]; }
  float operator[](int i) const { return reinterpret_cast<const float*>(this)[i]; }
  void SetDefaults();
  void Read(ParamDocSource& src, const void* section);
};

#undef PHYSICS_DECL_F
#undef PHYSICS_DECL_I
#undef PHYSICS_DECL_A

static_assert(sizeof(VehicleParams) == 201 * 4);
static_assert(sizeof(WheelParams) == 64 * 4);
static_assert(sizeof(EngineParams) == 79 * 4);
static_assert(sizeof(FallParams) == 17 * 4);
static_assert(sizeof(RiderParams) == 7 * 4);
static_assert(sizeof(ModifierParams) == 42 * 4);

// Most gears a box can have: the ratio table holds reverse, neutral and six.
constexpr int32_t kMaxGears = 6;

// Reads the children of an array key into values[0..capacity-1] in document
// order; children beyond the capacity are ignored. Returns the number of
// values stored.
int ReadFloatArray(ParamDocSource& src, const void* element, float* values, int capacity);

constexpr size_t kParamPathSize = 260;

struct ParameterSet {
  VehicleParams m_Vehicle;
  WheelParams m_FrontWheel;
  WheelParams m_RearWheel;
  EngineParams m_Engine;
  FallParams m_Fall;
  RiderParams m_Rider;
  ModifierParams m_MinModifiers;
  ModifierParams m_MaxModifiers;
  ParameterSet* m_pNext;
  char m_szDefaultPath[kParamPathSize];
  char m_szBikePath[kParamPathSize];

  ParameterSet();
  // Built-in values everywhere, then the default file over them.
  void LoadDefault();
  // Reads one parameter file over the current values; false when the file
  // could not be opened or read (the values are then unchanged).
  bool ReadFile(const char* path);
  // Copies every value block (not the link or the paths).
  void CopyValuesFrom(const ParameterSet& other);
  void SetBuiltInValues();
};

constexpr int kParameterSetValues = 201 + 64 + 64 + 79 + 17 + 7 + 42 + 42;
static_assert(offsetof(ParameterSet, m_pNext) == kParameterSetValues * 4);

class ParameterLibrary {
 public:
  ParameterLibrary() = default;
  // Gives every set back to the allocator (pointers handed out die with it).
  ~ParameterLibrary();
  ParameterLibrary(const ParameterLibrary&) = delete;
  ParameterLibrary& operator=(const ParameterLibrary&) = delete;

  // "Data\Bikes\<dir>\default.xml"; false (and an empty buffer) when it does
  // not fit the 260-byte buffer.
  static bool MakeDefaultPath(const char* directory, char* buffer);
  // "Data\Bikes\<dir>\<bike>.xml"; false when it does not fit.
  static bool MakeBikePath(const char* bike, const char* directory, char* buffer);

  // The bike set of the two paths, read when it is new or reload is set.
  // Null when a path does not fit a set's path field or memory is short.
  ParameterSet* GetParameterSet(const char* defaultPath, const char* bikePath, bool reload);
  // The default set of the path, read when it is new or reload is set.
  ParameterSet* GetDefaultSet(const char* defaultPath, bool reload);

  ParameterSet* GetDefaultList() const { return m_pDefaultSets; }
  ParameterSet* GetBikeList() const { return m_pBikeSets; }

 private:
  ParameterSet* m_pDefaultSets = nullptr;
  ParameterSet* m_pBikeSets = nullptr;
};

// The process-wide library (never null).
ParameterLibrary* GetParameterLibrary();

// Path comparison used for the library keys: no regard to letter case, and
// '\' equals '/'.
bool SameParamPath(const char* a, const char* b);

// The XML documents a parameter set reads. The library's default source
// goes through the game's XML manager; tests install their own.
class ParamDocSource {
 public:
  virtual ~ParamDocSource() = default;
  // An opened document, or null when there is none.
  virtual void* OpenDocument(const char* path) = 0;
  // Fills an opened document; false when it cannot be read.
  virtual bool LoadDocument(void* doc) = 0;
  virtual void CloseDocument(void* doc) = 0;
  virtual const void* GetRoot(void* doc) = 0;
  virtual int GetChildCount(const void* element) = 0;
  virtual const void* GetFirstChild(const void* element) = 0;
  virtual const void* GetNextSibling(const void* element) = 0;
  // The tag name as narrow text into out (capacity bytes, always
  // terminated); false when there is none.
  virtual bool GetName(const void* element, char* out, size_t capacity) = 0;
  // The element's text as a decimal number; 0 when it has no text.
  virtual int32_t GetInt(const void* element) = 0;
  virtual float GetFloat(const void* element) = 0;
};

// The source used by ParameterSet::ReadFile; null restores the default.
void SetParamDocSource(ParamDocSource* source);
ParamDocSource* GetParamDocSource();
// The built-in source over the game's XML manager.
ParamDocSource* GetXmlParamDocSource();

}  // namespace Physics
