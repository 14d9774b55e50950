/*
 * Two tables of slots, one for movies and one for common sounds, hold the loaded sound libraries
 * with a use count each. Both kinds of load go through Load, which first looks for the name among
 * the live slots and asks the sound system for a new library only when it finds none. Movie loads
 * are also checked against the file list, so the list must be set before the movies for it to
 * restrict them. Separately, sounds handed to AddFinishing depend on Frame being called regularly
 * to update and release them.
 */
#include "libs/plyxplayer/ZPlayerSndMng.h"

#include <cstring>

#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZSoundLibrary.h"
#include "libs/xmllib/XmlFile.h"
#include "orv/Report.h"

CKD_ZPlayerSndMng::~CKD_ZPlayerSndMng() {
  IKD_ZSoundSystem* system = GetZSoundSystem();
  for (IKD_ZSoundInstance*& i : m_apFinishing) {
    if (i) i->Release();
    i = nullptr;
  }
  // Whatever its count, a library still held is destroyed once here, so pointers given out by Load
  // must not be used after the manager is gone.
  for (int kind = 0; kind < 2; ++kind) {
    for (SSlot& s : kind ? m_aMovie : m_aCommon) {
      if (s.library && s.count > 0 && system) system->DestroySoundLib(s.library);
      s = SSlot();
    }
  }
}

bool CKD_ZPlayerSndMng::LoadFileList(const char* fileName) {
  CKD_AbsXmlDoc* doc = CKD_XmlMng::Instance().Open(fileName, false);
  if (!doc || !CKD_AbsXmlMng::Instance().Load(doc, true) || !doc->m_poRoot) {
    ORV::Report("CKD_ZPlayerSndMng::LoadFileList: Unable to load the file list of dictionary sound");
    if (doc) CKD_XmlMng::Instance().Close(doc);
    return false;
  }
  // A wrong root name is only reported; its children are still read as the list.
  const char* root = doc->m_poRoot->GetNameA();
  if (!root || std::strcmp(root, "DictionaryList") != 0)
    ORV::Report("CKD_ZPlayerSndMng::LoadFileList: The file isn't a list of sound library!");
  std::vector<std::string> names;
  for (CKD_AbsXmlElement* e = doc->m_poRoot->GetFirstChild(); e; e = e->m_poNext) {
    if (!e->IsElement()) continue;
    char buffer[256];
    const char* name = e->HasAttributeA("name") ? e->GetAttributeA("name", buffer, sizeof buffer) : nullptr;
    // The name is copied at once because the buffer lives for one pass of the loop. An element
    // without a name still adds an empty entry.
    names.push_back(name ? std::string(name).substr(0, 255) : std::string());
  }
  CKD_XmlMng::Instance().Close(doc);
  if (names.empty()) {
    ORV::Report("CKD_ZPlayerSndMng::LoadFileList: No sound library defined...");
    return false;
  }
  // The list is replaced only here, so a failed or empty read keeps the previous one.
  m_oFileList = names;
  return true;
}

void CKD_ZPlayerSndMng::SetFileList(const std::vector<std::string>& names) { m_oFileList = names; }

bool CKD_ZPlayerSndMng::IsInFileList(const char* path) const {
  // An empty list restricts nothing: every path is accepted, even a null one.
  if (m_oFileList.empty()) return true;
  if (!path) return false;
  const char* file = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/') file = p + 1;
  const size_t length = std::strlen(file);
  // A listed name has no extension, and the file must be exactly four characters longer. With
  // "Menu" listed, "Sfx\menu.abc" gives the file "menu.abc", 8 = 4 + 4, and matches; the four
  // extra characters themselves are not compared.
  for (const std::string& name : m_oFileList)
    if (length == name.size() + 4 && ZEqualNoCaseN(file, name.c_str(), name.size())) return true;
  return false;
}

int CKD_ZPlayerSndMng::FindLibrary(const char* name, bool movie) const {
  if (!name) return -1;
  const SSlot* slots = Slots(movie);
  for (int i = 0; i < kSlots; ++i) {
    const char* n = slots[i].library && slots[i].count > 0 ? slots[i].library->GetName() : nullptr;
    if (n && std::strcmp(n, name) == 0) return i;
  }
  return -1;
}

IKD_ZSoundLib* CKD_ZPlayerSndMng::LoadLibrary(const char* name, int flag) { return Load(name, flag, false); }

IKD_ZSoundLib* CKD_ZPlayerSndMng::LoadMovieLibrary(const char* name, int flag) { return Load(name, flag, true); }

IKD_ZSoundLib* CKD_ZPlayerSndMng::Load(const char* name, int flag, bool movie) {
  if (!name) return nullptr;
  SSlot* slots = Slots(movie);
  const int found = FindLibrary(name, movie);
  if (found >= 0) {
    // A shared library keeps the flag of its first load; the new one is ignored. Each successful
    // load needs its own UnloadLibrary.
    ++slots[found].count;
    return slots[found].library;
  }
  // Checked after the search, so a movie library already loaded is shared even if the list no
  // longer names it.
  if (movie && !IsInFileList(name)) return nullptr;
  SSlot* free = nullptr;
  for (int i = 0; i < kSlots && !free; ++i)
    if (!slots[i].library || slots[i].count == 0) free = &slots[i];
  if (!free) {
    ORV::Report("CKD_ZPlayerSndMng::LoadLibrary: Not free space to instantiate another sound library!");
    return nullptr;
  }
  IKD_ZSoundSystem* system = GetZSoundSystem();
  free->library = system ? system->CreateSoundLib(name, flag) : nullptr;
  free->count = free->library ? 1 : 0;
  if (!free->library) {
    ORV::Report("CKD_ZPlayerSndMng::LoadLibrary: Unable to create the new lib, should be reached the max num?");
    *free = SSlot();
  }
  return free->library;
}

void CKD_ZPlayerSndMng::UnloadLibrary(int slot, bool movie) {
  if (slot < 0 || slot >= kSlots) return;
  SSlot& s = Slots(movie)[slot];
  if (s.count <= 0) {
    ORV::Report("CKD_ZPlayerSndMng::UnloadLibrary: The sound has been already unloaded!");
    return;
  }
  // Loaded twice, a library has count 2: the first unload leaves 1, the second reaches 0, destroys
  // it and frees the slot.
  if (--s.count == 0) {
    if (IKD_ZSoundSystem* system = GetZSoundSystem()) system->DestroySoundLib(s.library);
    s = SSlot();
  }
}

IKD_ZSoundTemplate* CKD_ZPlayerSndMng::FindCommonTemplate(const char* soundName) {
  for (SSlot& s : m_aCommon)
    if (s.library && s.count > 0)
      if (IKD_ZSoundTemplate* t = s.library->FindTemplate(soundName)) return t;
  return nullptr;
}

// The manager takes over the caller's reference: it is released by Frame once the sound is quiet,
// by the destructor, or at once when all the slots are taken.
void CKD_ZPlayerSndMng::AddFinishing(IKD_ZSoundInstance* instance) {
  for (IKD_ZSoundInstance*& slot : m_apFinishing) {
    if (!slot) {
      slot = instance;
      return;
    }
  }
  // No slot left: the sound is cut rather than lost.
  instance->Stop();
  instance->Release();
}

void CKD_ZPlayerSndMng::Frame() {
  for (IKD_ZSoundInstance*& slot : m_apFinishing) {
    if (!slot) continue;
    slot->Update();
    if (!slot->IsPlaying()) {
      slot->Release();
      // Clearing the slot lets AddFinishing use it again and prevents a second release.
      slot = nullptr;
    }
  }
}
