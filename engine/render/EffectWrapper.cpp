/*
 * Keeps a shadow copy of an effect's parameter values and passes a setter's value on to the effect
 * when it differs from that copy or when changes are pending. BuildParamTable must run after
 * SetEffect, since the setters find their parameter, its handle and its cache slot through the
 * table it fills. All setters share m_bChanged: once one of them sets it, each later setter sends
 * its value even if equal, until CommitChanges, ClearChanged or a rebuild of the table clears it.
 * Creation and the return of references go through the resource cache, with a separate path for
 * wrappers that outlive it.
 */
#include "engine/render/EffectWrapper.h"

#include <cstring>

#include "engine/render/Dx9ResourceCache.h"
#include "engine/render/Texture.h"
#include "orv/GMatrix.h"
#include "orv/GVector.h"
#include "orv/Memory.h"

namespace ORV {

// Variant 0, from the default constructor. Static storage is zeroed before constructors run, so an
// initialiser elsewhere that reads this object early also sees 0.
const SInitEffectParams SInitEffectParams::DEFAULT;

EffectWrapper::EffectWrapper() : m_pEffect(nullptr), m_bChanged(false), m_bOrphan(false) {}

// Frees the table alone and does not release m_pEffect. ReleaseIfNotNull deletes an orphan after
// the effect's count has reached zero, so a release here would be one too many.
EffectWrapper::~EffectWrapper() { FreeParamTable(); }

bool EffectWrapper::CreateEffectFromFile(const char* name, EffectWrapper** out, const SInitEffectParams& params,
                                         eCreateEffectMode mode) {
  CDX9ResourceCache* cache = TSingleton<CDX9ResourceCache>::GetInstance();
  return cache && pl::gfx::Succeeded(cache->CreateEffectFromFile(name, out, params, mode));
}

bool EffectWrapper::CreateEffectFromFileInMemory(const void* data, unsigned size, const char* name,
                                                 EffectWrapper** out, const SInitEffectParams& params,
                                                 eCreateEffectMode mode) {
  CDX9ResourceCache* cache = TSingleton<CDX9ResourceCache>::GetInstance();
  return cache && pl::gfx::Succeeded(cache->CreateEffectFromMemory(data, size, name, out, params, mode));
}

// ---------------------------------------------------------------- table
void EffectWrapper::BuildParamTable() {
  FreeParamTable();
  m_bChanged = false;
  if (!m_pEffect) return;
  pl::gfx::FxEffectDesc desc{};
  m_pEffect->GetDesc(&desc);
  uint32_t length = 0;
  // Each value starts on a 16-byte boundary. Parameters of 4, 64 and 12 bytes get offsets 0, 16
  // and 80, and length ends at 96. The rounding gives even a 4-byte parameter a 16-byte slot,
  // which the setters rely on when they store a whole vector or a pointer.
  for (uint32_t i = 0; i < desc.parameters; ++i) {
    SFXParam p;
    p.m_hParam = m_pEffect->GetParameter(0, i);
    pl::gfx::FxParameterDesc pd{};
    m_pEffect->GetParameterDesc(p.m_hParam, &pd);
    p.m_uOffset = length;
    p.m_uSize = pd.bytes ? pd.bytes : 4;
    // When the array cannot grow, the table keeps the entries made so far and length covers just
    // those. Parameters after that point are then reported as missing by GetParamIndexByName.
    if (!m_aParams.push_back(p)) break;
    length += (p.m_uSize + 15u) & ~15u;
  }
  // Without a value cache the entries must go too, because every setter that finds an entry may
  // write through its offset.
  if (!m_aValueCache.assign(length, 0)) {
    m_aParams.clear();
    return;
  }
  // Starting from the effect's own values lets the first set of an unchanged default be skipped.
  for (const SFXParam& p : m_aParams) m_pEffect->GetValue(p.m_hParam, m_aValueCache.data() + p.m_uOffset, p.m_uSize);
}

void EffectWrapper::FreeParamTable() {
  m_aParams.clear();
  m_aParams.MinimizeCapacity();
  m_aValueCache.clear();
  m_aValueCache.MinimizeCapacity();
}

bool EffectWrapper::UpdateParamCache(const SFXParam& param, const void* value, unsigned length) {
  // What passes this test is at most 16 bytes and so fits the parameter's rounded slot. Longer
  // values leave the cached bytes as they were but still mark a change.
  if (length > 16 || length > param.m_uSize + 15u) {
    m_bChanged = true;
    return true;
  }
  uint8_t* cached = m_aValueCache.data() + param.m_uOffset;
  const uint8_t* bytes = static_cast<const uint8_t*>(value);
  unsigned i = 0;
  // Stops at the first differing float with i at its offset. With {1, 2, 3} cached and {1, 5, 3}
  // given, it stops at i = 4 and the 8 bytes from there on are copied.
  for (; i + 4 <= length; i += 4) {
    float a, b;
    std::memcpy(&a, bytes + i, 4);
    std::memcpy(&b, cached + i, 4);
    if (a != b) {
      m_bChanged = true;
      break;
    }
  }
  // Also reached when the flag was set before this call. If all floats matched and length is a
  // multiple of four, the copy is then empty, yet the value is still sent.
  if (m_bChanged) {
    std::memcpy(cached + i, bytes + i, length - i);
    return true;
  }
  // Only a tail of up to three bytes is left here, compared bit by bit. For a multiple of four the
  // length is 0, memcmp answers 0 and the value counts as unchanged.
  if (std::memcmp(cached + i, bytes + i, length - i) == 0) return false;
  m_bChanged = true;
  std::memcpy(cached + i, bytes + i, length - i);
  return true;
}

// Does no length check, so the caller must keep length within the 16-byte slot; the one caller
// passes a pointer's size.
bool EffectWrapper::UpdateExact(const SFXParam& param, const void* value, unsigned length) {
  uint8_t* cached = m_aValueCache.data() + param.m_uOffset;
  if (!m_bChanged && std::memcmp(cached, value, length) == 0) return false;
  m_bChanged = true;
  std::memcpy(cached, value, length);
  return true;
}

// ---------------------------------------------------------------- lookups
const EffectWrapper::SFXParam* EffectWrapper::Entry(HwHandle index) const {
  // Handle 0x80000002 means entry 2. The top bit keeps entry 0 distinct from 0, the missing
  // parameter. Entries exist only after a build with an effect, which is why setters call
  // m_pEffect without testing it once they have an entry.
  unsigned i = index & ~kHwHandleBit;
  return index && i < m_aParams.size() ? &m_aParams[i] : nullptr;
}

const EffectWrapper::SFXParam* EffectWrapper::GetParam(HwHandle index) const { return Entry(index); }

HwHandle EffectWrapper::GetParamIndexByName(const char* name) const {
  if (!m_pEffect || !name) return 0;
  pl::gfx::FxHandle h = m_pEffect->GetParameterByName(0, name);
  if (!h) return 0;
  // The effect resolves the name and the scan turns its handle into a table place. A handle that
  // is not in the table gives 0, so callers should look names up once and keep the result.
  for (unsigned i = 0; i < m_aParams.size(); ++i)
    if (m_aParams[i].m_hParam == h) return kHwHandleBit | i;
  return 0;
}

pl::gfx::FxHandle EffectWrapper::GetTechniqueByName(const char* name) const {
  return m_pEffect && name ? m_pEffect->GetTechniqueByName(name) : 0;
}

pl::gfx::FxHandle EffectWrapper::GetPassByName(pl::gfx::FxHandle technique, const char* name) const {
  return m_pEffect ? m_pEffect->GetPassByName(technique, name) : 0;
}

// ---------------------------------------------------------------- setters
void EffectWrapper::SetBoolParam(HwHandle index, bool value) {
  const SFXParam* p = Entry(index);
  if (!p) return;
  int32_t v = value ? 1 : 0;
  if (UpdateParamCache(*p, &v, 4)) m_pEffect->SetBool(p->m_hParam, value);
}

void EffectWrapper::SetTextureParam(HwHandle index, ITexture* texture) {
  const SFXParam* p = Entry(index);
  if (!p) return;
  pl::gfx::IBaseTexture* native = texture ? texture->GetNativeTexture() : nullptr;
  // A pointer is compared as a whole: read as floats, two different
  // addresses could look equal (0.0 and -0.0).
  if (UpdateExact(*p, &native, sizeof native)) m_pEffect->SetTexture(p->m_hParam, native);
}

void EffectWrapper::SetVector2Param(HwHandle index, float x, float y) {
  const SFXParam* p = Entry(index);
  if (!p) return;
  // Just x and y are compared, 8 bytes, while the effect receives a full vector with zeros behind
  // them.
  const float v[4] = {x, y, 0.0f, 0.0f};
  if (UpdateParamCache(*p, v, 8)) m_pEffect->SetVector(p->m_hParam, v);
}

void EffectWrapper::SetVector3Param(HwHandle index, const GVector3& value) {
  const SFXParam* p = Entry(index);
  if (!p) return;
  const float v[4] = {value.x, value.y, value.z, 0.0f};
  if (UpdateParamCache(*p, v, 12)) m_pEffect->SetVector(p->m_hParam, v);
}

void EffectWrapper::SetVector4Param(HwHandle index, const float* value) {
  const SFXParam* p = Entry(index);
  if (!p || !value) return;
  if (UpdateParamCache(*p, value, 16)) m_pEffect->SetVector(p->m_hParam, value);
}

void EffectWrapper::SetVector4Param(HwHandle index, const GVector4& value) {
  const float v[4] = {value.x, value.y, value.z, value.w};
  SetVector4Param(index, v);
}

void EffectWrapper::SetFloatParam(HwHandle index, float value) {
  const SFXParam* p = Entry(index);
  if (!p) return;
  if (UpdateParamCache(*p, &value, 4)) m_pEffect->SetFloat(p->m_hParam, value);
}

void EffectWrapper::SetVector3ArrayParam(HwHandle index, const GVector3* values, unsigned count) {
  const SFXParam* p = Entry(index);
  if (!p || !values || count == 0) return;
  static_assert(sizeof(GVector3) == 12, "three packed floats");
  // One vector is 12 bytes and goes through the comparison; two are 24 bytes and are sent every
  // time.
  if (!UpdateParamCache(*p, values, 12 * count)) return;
  CGrowableArray<float, 16> wide;
  if (!wide.assign(4 * count, 0.0f)) return;
  // Widens packed triples to four floats each: vector 1 fills elements 4 to 6, and element 7 keeps
  // the 0 from assign.
  for (unsigned i = 0; i < count; ++i) {
    wide[4 * i] = values[i].x;
    wide[4 * i + 1] = values[i].y;
    wide[4 * i + 2] = values[i].z;
  }
  m_pEffect->SetVectorArray(p->m_hParam, wide.data(), count);
}

void EffectWrapper::SetVector4ArrayParam(HwHandle index, const float* values, unsigned count) {
  const SFXParam* p = Entry(index);
  if (!p || !values || count == 0) return;
  if (UpdateParamCache(*p, values, 16 * count)) m_pEffect->SetVectorArray(p->m_hParam, values, count);
}

void EffectWrapper::SetIntArrayParam(HwHandle index, const int32_t* values, unsigned count) {
  const SFXParam* p = Entry(index);
  if (!p || !values || count == 0) return;
  // Up to four integers are compared, through their bits read as floats. An element of -1 has the
  // bits of a NaN, so an array of at most four holding one is sent each time.
  if (UpdateParamCache(*p, values, 4 * count)) m_pEffect->SetIntArray(p->m_hParam, values, count);
}

void EffectWrapper::SetRawValue(HwHandle index, const void* value, unsigned bytes) {
  const SFXParam* p = Entry(index);
  if (!p || !value || bytes == 0 || bytes > p->m_uSize) return;
  if (UpdateParamCache(*p, value, bytes)) m_pEffect->SetValue(p->m_hParam, value, bytes);
}

void EffectWrapper::SetMatrixArrayParam(HwHandle index, const GMatrix* values, unsigned count) {
  const SFXParam* p = Entry(index);
  if (!p || !values || count == 0) return;
  static_assert(sizeof(GMatrix) == sizeof(pl::gfx::Matrix), "sixteen floats, row by row");
  if (UpdateParamCache(*p, values, 64 * count))
    m_pEffect->SetMatrixArray(p->m_hParam, reinterpret_cast<const pl::gfx::Matrix*>(values), count);
}

void EffectWrapper::SetMatrixParam(HwHandle index, const GMatrix& value) {
  const SFXParam* p = Entry(index);
  if (!p) return;
  // The matrix is not stored in the cache, so the flag is set by hand to mark the pending change.
  m_bChanged = true;
  pl::gfx::Matrix m;
  std::memcpy(&m, &value, sizeof m);
  m_pEffect->SetMatrix(p->m_hParam, m);
}

// ---------------------------------------------------------------- drawing
unsigned EffectWrapper::BeginTechnique(pl::gfx::FxHandle technique) {
  if (!m_pEffect) return 0;
  // A technique of 0 leaves the effect's current one selected.
  if (technique && pl::gfx::Failed(m_pEffect->SetTechnique(technique))) return 0;
  uint32_t passes = 0;
  if (pl::gfx::Failed(m_pEffect->Begin(&passes, 0))) return 0;
  return passes;
}

void EffectWrapper::BeginPassByHandle(pl::gfx::FxHandle pass) {
  if (!m_pEffect) return;
  pl::gfx::FxHandle technique = m_pEffect->GetCurrentTechnique();
  pl::gfx::FxTechniqueDesc desc{};
  if (pl::gfx::Failed(m_pEffect->GetTechniqueDesc(technique, &desc))) return;
  // BeginPass takes an index, so the handle is searched for among the current technique's passes.
  // The technique must therefore be selected before this call.
  for (uint32_t i = 0; i < desc.passes; ++i)
    if (m_pEffect->GetPass(technique, i) == pass) {
      m_pEffect->BeginPass(i);
      return;
    }
}

void EffectWrapper::CommitChanges() {
  m_bChanged = false;
  if (m_pEffect) m_pEffect->CommitChanges();
}

// ---------------------------------------------------------------- references
void AddRefIfNotNull(EffectWrapper* wrapper) {
  if (wrapper && wrapper->GetEffect()) wrapper->GetEffect()->AddRef();
}

void AddRef(EffectWrapper* wrapper) { AddRefIfNotNull(wrapper); }

void ReleaseIfNotNull(EffectWrapper*& wrapper) {
  if (!wrapper) return;
  // The holder's pointer is cleared before anything is freed, whichever path below is taken.
  EffectWrapper* w = wrapper;
  wrapper = nullptr;
  // IsReleased is asked first so that a release late in shutdown does not reach for a cache that
  // is already gone.
  CDX9ResourceCache* cache = TSingleton<CDX9ResourceCache>::IsReleased() ? nullptr
                                                                          : TSingleton<CDX9ResourceCache>::GetInstance();
  if (cache) {
    cache->Remove(w);
    return;
  }
  // The cache is gone: it orphaned its wrappers, whose last holder frees them.
  if (w->IsOrphan() && w->GetEffect() && w->GetEffect()->Release() == 0) GMemDelete(gmem, w);
}

void Release(EffectWrapper*& wrapper) { ReleaseIfNotNull(wrapper); }

}  // namespace ORV
