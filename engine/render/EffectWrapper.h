// The engine's handle on one loaded effect: the effect, a table of its
// top-level parameters and a cache of the last value set on each, so that
// materials can set every parameter on every draw while the effect hears of
// a value only when it really changed.
//
// Wrappers are made and owned by the resource cache (Dx9ResourceCache.h),
// which counts references to them through the effect's own reference count:
// whoever receives a wrapper holds one reference and gives it back with
// ReleaseIfNotNull, never with the effect's Release.
#pragma once

#include <cstdint>

#include "orv/GrowableArray.h"
#include "orv/OrvExport.h"
#include "pl/gfx/effect.h"

namespace ORV {

class GMatrix;
class GVector3;
class GVector4;
class ITexture;

// A parameter's place in a wrapper's table with the top bit set; 0 when the
// effect lacks the parameter.
using HwHandle = uint32_t;
constexpr HwHandle kHwHandleBit = 0x80000000u;

// The variant of an effect: the cache shares a loaded effect only between
// requests with equal values.
struct ORV_API SInitEffectParams {
  int32_t m_iVariant;

  SInitEffectParams() : m_iVariant(0) {}
  explicit SInitEffectParams(int32_t variant) : m_iVariant(variant) {}
  bool operator==(const SInitEffectParams& other) const { return m_iVariant == other.m_iVariant; }
  bool operator!=(const SInitEffectParams& other) const { return m_iVariant != other.m_iVariant; }

  static const SInitEffectParams DEFAULT;
};

// 0: share a cached effect of the same key; any other value: create a new
// effect (it is still entered in the cache).
enum eCreateEffectMode : int32_t { eCreateEffectMode_Shared = 0, eCreateEffectMode_New = 1 };

class ORV_API EffectWrapper {
 public:
  struct SFXParam {
    pl::gfx::FxHandle m_hParam;
    uint32_t m_uOffset;  // of the value in the cache
    uint32_t m_uSize;    // bytes; 4 when the effect reports 0
  };

  EffectWrapper();
  ~EffectWrapper();
  EffectWrapper(const EffectWrapper&) = delete;
  EffectWrapper& operator=(const EffectWrapper&) = delete;

  // ---- creation through the resource cache; true when its result is not
  // negative.
  static bool CreateEffectFromFile(const char* name, EffectWrapper** out,
                                   const SInitEffectParams& params = SInitEffectParams::DEFAULT,
                                   eCreateEffectMode mode = eCreateEffectMode_Shared);
  static bool CreateEffectFromFileInMemory(const void* data, unsigned size, const char* name, EffectWrapper** out,
                                           const SInitEffectParams& params = SInitEffectParams::DEFAULT,
                                           eCreateEffectMode mode = eCreateEffectMode_Shared);

  // ---- the table (run by the resource cache)
  // Takes the effect (and the reference the caller hands over).
  void SetEffect(pl::gfx::IEffect* effect) { m_pEffect = effect; }
  // One entry per top-level parameter in the effect's order; the cache gets
  // every parameter's current value; the changed flag is cleared.
  void BuildParamTable();
  void FreeParamTable();
  // Whether a value must be sent: compares it with the cached copy four
  // bytes at a time as floats (0.0 equals -0.0, a NaN never equals) and
  // stores it when it differs or when changes are pending. Values longer
  // than 16 bytes are always sent and never cached.
  bool UpdateParamCache(const SFXParam& param, const void* value, unsigned length);

  // ---- lookups
  pl::gfx::IEffect* GetEffect() const { return m_pEffect; }
  HwHandle GetParamIndexByName(const char* name) const;
  const SFXParam* GetParam(HwHandle index) const;
  unsigned GetParamCount() const { return m_aParams.size(); }
  pl::gfx::FxHandle GetTechniqueByName(const char* name) const;
  pl::gfx::FxHandle GetPassByName(pl::gfx::FxHandle technique, const char* name) const;

  // ---- typed setters: index non-zero (callers skip parameters their effect
  // lacks); the effect is called only when the value cache says so.
  void SetBoolParam(HwHandle index, bool value);
  void SetTextureParam(HwHandle index, ITexture* texture);
  void SetVector2Param(HwHandle index, float x, float y);
  void SetVector3Param(HwHandle index, const GVector3& value);
  void SetVector4Param(HwHandle index, const float* value);
  void SetVector4Param(HwHandle index, const GVector4& value);
  void SetFloatParam(HwHandle index, float value);
  // count vectors, sent as four-float elements with w = 0.
  void SetVector3ArrayParam(HwHandle index, const GVector3* values, unsigned count);
  // count four-float vectors.
  void SetVector4ArrayParam(HwHandle index, const float* values, unsigned count);
  void SetIntArrayParam(HwHandle index, const int32_t* values, unsigned count);
  // A value of the given bytes sent with the effect's raw set-value call
  // (values no longer than the parameter).
  void SetRawValue(HwHandle index, const void* value, unsigned bytes);
  // Always sent (longer than the cache compares).
  void SetMatrixArrayParam(HwHandle index, const GMatrix* values, unsigned count);
  // A single matrix bypasses the cache: the changed flag is set and the
  // effect called every time.
  void SetMatrixParam(HwHandle index, const GMatrix& value);

  // ---- drawing
  // Selects the technique when it is not 0 (0 passes when that fails), then
  // begins the effect: its pass count, 0 when beginning fails.
  unsigned BeginTechnique(pl::gfx::FxHandle technique);
  // Begins the pass of the current technique whose handle equals the given
  // one; nothing when none does.
  void BeginPassByHandle(pl::gfx::FxHandle pass);
  // Inside a pass: clears the changed flag, then commits the effect's changes.
  void CommitChanges();

  bool IsChanged() const { return m_bChanged; }
  void SetChanged() { m_bChanged = true; }
  void ClearChanged() { m_bChanged = false; }

  // A wrapper whose cache entry is gone (the cache or the device was
  // destroyed) while holders still had references: the last holder's
  // release frees it.
  bool IsOrphan() const { return m_bOrphan; }
  void SetOrphan() { m_bOrphan = true; }

 private:
  const SFXParam* Entry(HwHandle index) const;
  // The value cache compares pointers as whole words.
  bool UpdateExact(const SFXParam& param, const void* value, unsigned length);

  pl::gfx::IEffect* m_pEffect;
  CGrowableArray<uint8_t, 16> m_aValueCache;
  CGrowableArray<SFXParam> m_aParams;
  bool m_bChanged;
  bool m_bOrphan;
};

// Adds a reference to a wrapper's effect; nothing for null.
ORV_API void AddRefIfNotNull(EffectWrapper* wrapper);
ORV_API void AddRef(EffectWrapper* wrapper);
// Gives one reference back to the resource cache (which frees the effect
// and the wrapper with the last one) and clears the pointer; nothing for
// null.
ORV_API void ReleaseIfNotNull(EffectWrapper*& wrapper);
ORV_API void Release(EffectWrapper*& wrapper);

}  // namespace ORV
