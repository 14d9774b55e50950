/*
 * Keeps the current value of each shared effect parameter in one word buffer and passes it to a
 * linked setter callback. The descriptor table drives everything: the constructor lays out the
 * buffer from it, and the static lookups turn a name or id into an index. A value and its link may
 * arrive in either order, since whichever comes second triggers the send. OnResetDevice then
 * replays what is kept.
 */
#include "engine/render/SharedEffectParams.h"

#include <cstring>

namespace ORV {

const SSharedParamDesc g_aSharedParamDesc[kSharedParamCount] = {
    {0, "g_DynRefTexture g_DynRefSampler", 0, 4, 1},
    {1, "g_v4NoShadingMaterialAmbient", 0, 16, 1},
    {2, "g_xxxxxxxx", 0, 16, 1},
};

namespace {

// Bytes a value of the descriptor takes: the texture of descriptor 0 is a
// pointer, which is wider than the 32-bit word the table names.
unsigned ValueBytes(unsigned index) {
  const SSharedParamDesc& d = g_aSharedParamDesc[index];
  unsigned bytes = d.m_uElementSize * d.m_uElementCount;
  // Descriptor 0 names 4 bytes, but a 64-bit build copies 8, so the full pointer survives.
  if (d.m_uId == 0 && bytes < sizeof(void*)) bytes = sizeof(void*);
  return bytes;
}

// Calls f with each space-separated name of a descriptor until it answers true.
template <class F>
bool ForEachName(unsigned index, F f) {
  const char* p = g_aSharedParamDesc[index].m_szNames;
  char name[64];
  while (*p) {
    while (*p == ' ') ++p;
    const char* start = p;
    while (*p && *p != ' ') ++p;
    size_t n = static_cast<size_t>(p - start);
    if (n == 0) break;
    // A name of 64 characters or more would not fit with its terminator; it is skipped, and p
    // already stands past it.
    if (n >= sizeof name) continue;
    std::memcpy(name, start, n);
    name[n] = '\0';
    if (f(name)) return true;
  }
  return false;
}

}  // namespace

CSharedParamManager::CSharedParamManager() {
  unsigned total = 0;
  for (unsigned i = 0; i < kSharedParamCount; ++i) {
    Entry e{};
    // Sizes add up in bytes while offsets count 32-bit words, hence the division by 4.
    e.m_uOffset = total / 4;
    const SSharedParamDesc& d = g_aSharedParamDesc[i];
    // Each value is rounded up to 16 bytes, so the table's 4, 16 and 16 give word offsets 0, 4 and
    // 8 and a 12-word buffer. The rounding also gives descriptor 0 room for a 64-bit pointer.
    total += (d.m_uElementSize * d.m_uElementCount + 15u) & ~15u;
    m_aEntries.push_back(e);
  }
  m_aValues.assign(total / 4, 0u);
}

CSharedParamManager::~CSharedParamManager() = default;

// The links are copied along with the values, so both managers call the same callbacks with the
// same user data.
CSharedParamManager::CSharedParamManager(const CSharedParamManager& other)
    : TSingleton<CSharedParamManager>(), m_aValues(other.m_aValues), m_aEntries(other.m_aEntries) {}

CSharedParamManager& CSharedParamManager::operator=(const CSharedParamManager& other) {
  m_aValues = other.m_aValues;
  m_aEntries = other.m_aEntries;
  return *this;
}

bool CSharedParamManager::IsParamDescNameEqual(const char* name, unsigned index) {
  if (!name || index >= kSharedParamCount) return false;
  return ForEachName(index, [name](const char* candidate) { return std::strcmp(candidate, name) == 0; });
}

int CSharedParamManager::FindParamDescIndex(const char* name) {
  for (unsigned i = 0; i < kSharedParamCount; ++i)
    if (IsParamDescNameEqual(name, i)) return static_cast<int>(i);
  return -1;
}

int CSharedParamManager::FindParamDescIndex(unsigned id) {
  for (unsigned i = 0; i < kSharedParamCount; ++i)
    if (g_aSharedParamDesc[i].m_uId == id) return static_cast<int>(i);
  return -1;
}

int CSharedParamManager::FindParam(const char* name) {
  int i = FindParamDescIndex(name);
  return i < 0 ? -1 : static_cast<int>(g_aSharedParamDesc[i].m_uId);
}

HwHandle CSharedParamManager::GetParamHandleFromFx(unsigned index, const EffectWrapper* wrapper) {
  if (!wrapper || index >= kSharedParamCount) return 0;
  HwHandle found = 0;
  ForEachName(index, [&](const char* name) {
    // Handle 0 means the effect lacks this name, so the search goes on to the next alternative.
    found = wrapper->GetParamIndexByName(name);
    return found != 0;
  });
  return found;
}

bool CSharedParamManager::HasShaderParamLink(unsigned index) const {
  return index < m_aEntries.size() && m_aEntries[index].m_pCallback != nullptr;
}

void CSharedParamManager::SetShaderParamLink(unsigned index, void* userData, SetterCallback callback) {
  if (index >= m_aEntries.size()) return;
  Entry& e = m_aEntries[index];
  // A null callback unlinks the entry but leaves its value, which a later link will receive.
  e.m_pCallback = callback;
  e.m_pUserData = userData;
  if (e.m_bHasValue && callback)
    callback(index, userData, m_aValues.data() + e.m_uOffset, g_aSharedParamDesc[index].m_uElementCount);
}

void CSharedParamManager::SetParamValue(unsigned index, const void* value) {
  if (index >= m_aEntries.size() || !value) return;
  Entry& e = m_aEntries[index];
  // The whole value is kept (not only its first word), so that a value sent
  // again after a reset is the one that was set.
  std::memcpy(m_aValues.data() + e.m_uOffset, value, ValueBytes(index));
  e.m_bHasValue = true;
  // The callback gets the caller's own pointer here, not the kept copy that a new link or a reset
  // sends.
  if (e.m_pCallback) e.m_pCallback(index, e.m_pUserData, const_cast<void*>(value), 1);
}

const void* CSharedParamManager::GetParamValue(unsigned index) const {
  if (index >= m_aEntries.size() || !m_aEntries[index].m_bHasValue) return nullptr;
  // This points into the buffer, so the next SetParamValue for the index changes what the caller
  // sees. For index 0 it is the address of the stored texture pointer, not the texture.
  return m_aValues.data() + m_aEntries[index].m_uOffset;
}

void CSharedParamManager::OnResetDevice(CRenderDevice*) {
  for (unsigned i = 0; i < kSharedParamCount && i < m_aEntries.size(); ++i) {
    Entry& e = m_aEntries[i];
    if (e.m_bHasValue && e.m_pCallback)
      e.m_pCallback(g_aSharedParamDesc[i].m_uId, e.m_pUserData, m_aValues.data() + e.m_uOffset,
                    g_aSharedParamDesc[i].m_uElementCount);
  }
}

}  // namespace ORV
