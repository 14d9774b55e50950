// Effect parameters that every effect shares through the resource cache's
// effect pool: the dynamic-reflection texture and a flat ambient colour.
// The manager keeps their current values and, for each, a link (a setter
// and an effect parameter) through which a value reaches the pool; the
// resource cache links the first effect that declares such a parameter,
// and the render device has every value sent again after a device reset.
#pragma once

#include <cstdint>

#include "engine/render/EffectWrapper.h"
#include "orv/GrowableArray.h"
#include "orv/OrvExport.h"
#include "orv/Singleton.h"

namespace ORV {

class CRenderDevice;

struct SSharedParamDesc {
  uint32_t m_uId;
  // Alternative names separated by spaces: the parameter's own name first,
  // then (when present) the name of its sampler.
  const char* m_szNames;
  uint32_t m_uReserved;
  uint32_t m_uElementSize;  // bytes
  uint32_t m_uElementCount;
};

constexpr unsigned kSharedParamCount = 3;
ORV_API extern const SSharedParamDesc g_aSharedParamDesc[kSharedParamCount];

class ORV_API CSharedParamManager : public TSingleton<CSharedParamManager> {
 public:
  // (descriptor id, user data, pointer to the value, element count)
  using SetterCallback = void (*)(unsigned index, void* userData, void* value, unsigned count);

  struct Entry {
    uint32_t m_uOffset;  // in 32-bit words of the value buffer
    SetterCallback m_pCallback;
    void* m_pUserData;  // the linked effect parameter's handle
    bool m_bHasValue;
  };

  CSharedParamManager();
  ~CSharedParamManager() override;
  CSharedParamManager(const CSharedParamManager& other);
  CSharedParamManager& operator=(const CSharedParamManager& other);

  // Whether one of the descriptor's names equals the name (case-sensitive).
  static bool IsParamDescNameEqual(const char* name, unsigned index);
  // The first descriptor index whose names hold the name, else -1.
  static int FindParamDescIndex(const char* name);
  // The first descriptor index of that id, else -1.
  static int FindParamDescIndex(unsigned id);
  // The id of the first descriptor whose names hold the name, else -1.
  static int FindParam(const char* name);
  // The first of the descriptor's names the effect declares, as the
  // wrapper's parameter index; 0 when none.
  static HwHandle GetParamHandleFromFx(unsigned index, const EffectWrapper* wrapper);

  bool HasShaderParamLink(unsigned index) const;
  // Links the entry; when it already has a value, the callback hears it at once.
  void SetShaderParamLink(unsigned index, void* userData, SetterCallback callback);
  // value points at the descriptor's element size of bytes (the texture
  // pointer, an ITexture*, for id 0; four floats for id 1). The value is
  // kept and, when the entry is linked, sent.
  void SetParamValue(unsigned index, const void* value);
  // The kept value (null before the first SetParamValue).
  const void* GetParamValue(unsigned index) const;
  // Sends every kept value through its link again.
  void OnResetDevice(CRenderDevice* device);

 private:
  friend struct ResourceCacheTestAccess;

  CGrowableArray<uint32_t, 16> m_aValues;
  CGrowableArray<Entry> m_aEntries;
};

}  // namespace ORV
