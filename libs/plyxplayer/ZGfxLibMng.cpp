/*
 * Finds, loads, shares and gives back graphic libraries by the identifier computed from their file
 * names. LoadFileList fills the table, GetDependencies walks it from one library to the one it
 * needs, and LoadLibrary passes that chain to LoadOne, which adds a use to a loaded library or
 * reads it into a free slot. UnloadLibrary takes one use back and destroys the library with the
 * last one. The device is passed on at load time and the release queue at unload time, so each
 * must be set before that.
 */
#include "libs/plyxplayer/ZGfxLibMng.h"

#include <cstdio>
#include <cstring>

#include "libs/plyxplayer/ZGfxLib.h"
#include "libs/plyxplayer/ZID.h"
#include "libs/xmllib/XmlFile.h"
#include "orv/Memory.h"
#include "orv/Report.h"

namespace {

// The name is joined to the GfxPak folder, so rooted names, drive letters and parent steps are
// turned away. Two dots in a row are refused anywhere, even in "a..b.lib".
bool ZGfxLibSafeName(const char* name) {
  return name && *name && name[0] != '/' && name[0] != '\\' && !std::strchr(name, ':') && !std::strstr(name, "..");
}

}  // namespace

uint32_t CKD_ZGfxLibMng::LibraryId(const char* name) { return CKD_ZID::Compute(name); }

CKD_ZGfxLibMng::~CKD_ZGfxLibMng() {
  for (SKD_ZGfxLib*& lib : m_apSlots) {
    if (lib) ORV::GMemDelete(ORV::gmem, lib);
    lib = nullptr;
  }
}

bool CKD_ZGfxLibMng::LoadFileList(const char* listFile) {
  // The old table goes first, so a failed load leaves it empty.
  m_oTable.clear();
  CKD_AbsXmlDoc* doc = CKD_XmlMng::Instance().Open(listFile, false);
  if (!doc || !CKD_AbsXmlMng::Instance().Load(doc, true) || !doc->m_poRoot) {
    ORV::Report("CKD_ZGfxLibMng::LoadFileList: Unable to load the file list of dictionary graphic");
    if (doc) CKD_XmlMng::Instance().Close(doc);
    return false;
  }
  const char* root = doc->m_poRoot->GetNameA();
  if (!root || std::strcmp(root, "DictionaryList") != 0) {
    ORV::Report("CKD_ZGfxLibMng::LoadFileList: The file isn't a list of graphic library!");
    CKD_XmlMng::Instance().Close(doc);
    return false;
  }
  unsigned children = 0;
  for (CKD_AbsXmlElement* e = doc->m_poRoot->GetFirstChild(); e && children < 256; e = e->m_poNext) {
    if (!e->IsElement()) continue;
    ++children;
    char name[64], exist[16], dependency[64];
    const char* n = e->HasAttributeA("name") ? e->GetAttributeA("name", name, sizeof name) : nullptr;
    // Five is ".lib" and the terminator: a name of 59 characters just fits the 64 bytes, a longer
    // one is skipped.
    if (!n || std::strlen(n) + 5 > sizeof name) continue;
    SEntry entry{};
    std::snprintf(entry.name, sizeof entry.name, "%s.lib", n);
    entry.id = CKD_ZID::Compute(entry.name);
    const char* x = e->HasAttributeA("exist") ? e->GetAttributeA("exist", exist, sizeof exist) : nullptr;
    // A missing attribute counts as existing; otherwise the first character must be '1'.
    entry.exists = !x || x[0] == '1';
    for (CKD_AbsXmlElement* d = e->GetFirstChild(); d; d = d->m_poNext) {
      if (!d->IsElement() || !d->GetNameA() || std::strcmp(d->GetNameA(), "Dependency") != 0) continue;
      const char* dn = d->HasAttributeA("name") ? d->GetAttributeA("name", dependency, sizeof dependency) : nullptr;
      if (dn && std::strlen(dn) + 5 <= sizeof dependency) {
        char file[64];
        std::snprintf(file, sizeof file, "%s.lib", dn);
        entry.dependency = CKD_ZID::Compute(file);
      }
      break;
    }
    bool merged = false;
    // A repeated library keeps its first entry, and a later one only fills in a dependency that is
    // still 0, meaning none.
    for (unsigned i = 0; i < m_oTable.size() && !merged; ++i) {
      if (m_oTable[i].id != entry.id) continue;
      if (!m_oTable[i].dependency) m_oTable[i].dependency = entry.dependency;
      merged = true;
    }
    if (!merged) m_oTable.push_back(entry);
  }
  CKD_XmlMng::Instance().Close(doc);
  return true;
}

const CKD_ZGfxLibMng::SEntry* CKD_ZGfxLibMng::Find(uint32_t id) const {
  for (unsigned i = 0; i < m_oTable.size(); ++i)
    if (m_oTable[i].id == id) return &m_oTable[i];
  return nullptr;
}

CKD_ZIDGfxLibList CKD_ZGfxLibMng::GetDependencies(uint32_t id) const {
  // The library itself comes first, then what it needs. An entry marked as not existing is left
  // out, but its dependency is still followed.
  CKD_ZIDGfxLibList out;
  // A chain that loops ends when the list is full.
  for (const SEntry* e = Find(id); e && out.count < CKD_ZIDGfxLibList::kMax; e = e->dependency ? Find(e->dependency) : nullptr)
    if (e->exists) out.Add(e->id);
  return out;
}

uint8_t CKD_ZGfxLibMng::FindSlot(uint32_t id) const {
  for (int i = 0; i < kSlots; ++i)
    if (m_apSlots[i] && m_apSlots[i]->id == id) return static_cast<uint8_t>(i);
  return kNoSlot;
}

uint8_t CKD_ZGfxLibMng::LoadOne(const char* name, uint32_t id) {
  const uint8_t found = FindSlot(id);
  if (found != kNoSlot) {
    ++m_apSlots[found]->refCount;
    return found;
  }
  int free = -1;
  for (int i = 0; i < kSlots && free < 0; ++i)
    if (!m_apSlots[i]) free = i;
  if (free < 0) {
    ORV::Report("CKD_ZGfxLibMng::LoadLibrary: no free slot for the graphic library \"%s\"", name);
    return kNoSlot;
  }
  if (!ZGfxLibSafeName(name)) {
    ORV::Report("CKD_ZGfxLibMng::LoadLibrary: the library name \"%s\" is refused", name ? name : "");
    return kNoSlot;
  }
  char path[300];
  std::snprintf(path, sizeof path, "GfxPak\\%s", name);
  SKD_ZGfxLib* lib = SKD_ZGfxLib::Load(path, id, m_poDevice);
  if (!lib) return kNoSlot;
  lib->refCount = 1;
  m_apSlots[free] = lib;
  ++m_uLoaded;
  return static_cast<uint8_t>(free);
}

CKD_ZHandleGfxLibList CKD_ZGfxLibMng::LoadLibrary(const char* name, bool direct) {
  CKD_ZHandleGfxLibList out;
  const uint32_t id = CKD_ZID::Compute(name);
  const CKD_ZIDGfxLibList chain = GetDependencies(id);
  for (int i = 0; i < chain.count; ++i) {
    const SEntry* e = Find(chain.items[i]);
    // The table stores the name beside the identifier because a dependency is known here only by
    // its identifier.
    const uint8_t slot = LoadOne(chain.items[i] == id ? name : e->name, chain.items[i]);
    if (slot != kNoSlot) out.Add(SKD_ZHandleGfxLib{slot, chain.items[i]});
  }
  // With direct set, a library the chain did not yield is tried by its own name, without a
  // dependency.
  if (out.count == 0 && direct) {
    const uint8_t slot = LoadOne(name, id);
    if (slot != kNoSlot) out.Add(SKD_ZHandleGfxLib{slot, id});
  }
  return out;
}

// Lowers this one library only; the overload taking handles also gives back the dependency loaded
// with it.
void CKD_ZGfxLibMng::UnloadLibrary(uint32_t id) {
  const uint8_t slot = FindSlot(id);
  if (slot == kNoSlot) return;
  // A reference to the slot itself, so that clearing it below frees the slot for LoadOne.
  SKD_ZGfxLib*& lib = m_apSlots[slot];
  if (lib->refCount > 1) {
    --lib->refCount;
    return;
  }
  lib->ReleaseTextures(m_poReleaseQueue);
  ORV::GMemDelete(ORV::gmem, lib);
  lib = nullptr;
  --m_uLoaded;
}

void CKD_ZGfxLibMng::UnloadLibrary(const CKD_ZHandleGfxLibList& handles) {
  for (int i = 0; i < handles.count; ++i) UnloadLibrary(handles.items[i].id);
}
