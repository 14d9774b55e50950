/*
 * Keeps the loaded fonts in a doubly linked list and hands them out by name. GetFont searches the
 * list by the name's id and otherwise links a new font, loads its texture and then its metrics,
 * and falls back to the default font when the name is refused or the texture fails. Fonts reach
 * back into the manager: they load their texture through LoadPackTexture and unlink themselves
 * through Remove on their last release. Device and folder must therefore be set before the first
 * GetFont.
 */
#include "libs/plyxplayer/ZFontMng.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "engine/render/ArchiveLoadHelper.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureArchive.h"
#include "libs/plyxplayer/ZFont.h"
#include "libs/plyxplayer/ZID.h"
#include "orv/Archive.h"
#include "orv/ClassIds.h"
#include "orv/Hash.h"
#include "orv/Memory.h"
#include "orv/Report.h"
#include "orv/TypeRegistry.h"

namespace {

// Read only while GetFont loads a font, so a later change does not touch fonts already listed.
std::atomic<bool> g_bFontQAMode{false};

// Names that would leave the font folder.
bool FontNameIsSafe(const char* name) {
  if (!name[0] || name[0] == '/' || name[0] == '\\' || std::strchr(name, ':')) return false;
  for (const char* p = name; *p;) {
    const char* end = p;
    while (*end && *end != '/' && *end != '\\') ++end;
    // Only a whole component of two dots is refused: "a/../b" fails, "a..b" passes.
    if (end - p == 2 && p[0] == '.' && p[1] == '.') return false;
    p = *end ? end + 1 : end;
  }
  return true;
}

}  // namespace

void CKD_ZFontMng::SetQAMode(bool on) { g_bFontQAMode.store(on); }
bool CKD_ZFontMng::IsQAMode() { return g_bFontQAMode.load(); }

CKD_ZFontMng::~CKD_ZFontMng() {
  // Remove moves m_poHead on, which is what ends the loop. Reference counts are ignored here, so
  // no user may still hold a font.
  while (CKD_ZFont* font = m_poHead) {
    Remove(font);
    delete font;
  }
}

void CKD_ZFontMng::SetFolder(const char* folder) {
  // Nothing adds a separator, so folder must end with one. Text beyond 127 characters is cut.
  std::snprintf(m_szFolder, sizeof m_szFolder, "%s", folder ? folder : "");
}

unsigned CKD_ZFontMng::GetCount() const {
  unsigned n = 0;
  for (CKD_ZFont* f = m_poHead; f; f = f->m_poNext) ++n;
  return n;
}

// A font that is not listed has no neighbours and is neither head nor tail, so the call leaves the
// list as it is.
void CKD_ZFontMng::Remove(CKD_ZFont* font) {
  if (!font) return;
  if (font->m_poPrev)
    font->m_poPrev->m_poNext = font->m_poNext;
  else if (m_poHead == font)
    m_poHead = font->m_poNext;
  if (font->m_poNext)
    font->m_poNext->m_poPrev = font->m_poPrev;
  else if (m_poTail == font)
    m_poTail = font->m_poPrev;
  font->m_poNext = font->m_poPrev = nullptr;
}

void CKD_ZFontMng::ReleaseAll() {
  for (CKD_ZFont* font = m_poHead; font;) {
    // Release may delete the font, so its successor is read first. A font with further users stays
    // listed.
    CKD_ZFont* next = font->m_poNext;
    font->Release();
    font = next;
  }
}

CKD_ZFont* CKD_ZFontMng::GetFont(const char* name) {
  const uint32_t id = CKD_ZID::Compute(name);
  for (CKD_ZFont* f = m_poHead; f; f = f->m_poNext)
    if (f->GetId() == id) {
      f->IncreaseReference();
      return f;
    }
  const bool isDefault = name && std::strcmp(name, kDefaultFont) == 0;
  if (!name || std::strlen(name) > kMaxName || !FontNameIsSafe(name)) {
    ORV::Report("* Z-Warning *: cannot load \"%s\" font. Loading default font (\"%s\")...\n", name ? name : "",
                kDefaultFont);
    // The isDefault test ends the recursion: the default font never falls back to itself.
    return isDefault ? nullptr : GetFont(kDefaultFont);
  }
  auto* font = new CKD_ZFont(id, this);
  if (m_poTail) {
    m_poTail->m_poNext = font;
    font->m_poPrev = m_poTail;
  } else {
    m_poHead = font;
  }
  m_poTail = font;

  char fileName[kMaxName + 1];
  std::snprintf(fileName, sizeof fileName, "%s", name);
  for (char* p = fileName; *p; ++p)
    if (*p == ' ') *p = '_';
  // The texture alone decides success; the results of the two metrics loads are not looked at. It
  // comes first because LoadMetFile needs its size.
  if (font->LoadTexture(fileName)) {
    char path[sizeof m_szFolder + kMaxName + 8];
    std::snprintf(path, sizeof path, "%s%s.met", m_szFolder, fileName);
    font->LoadMetFile(path, 0);
    std::snprintf(path, sizeof path, "%s%s.spc", m_szFolder, fileName);
    font->LoadSpcFile(path);
    font->SetLoaded(true);
  }
  if (IsQAMode() && isDefault) font->FlipVertically();
  font->IncreaseReference();
  if (font->IsLoaded()) return font;
  // This drops the only reference, so the failed font leaves the list and is deleted. The next
  // request for the name tries the files again.
  font->Release();
  if (isDefault) {
    ORV::Report("CKD_ZFontMng::GetFont: Cannot load even the default font!");
    return nullptr;
  }
  ORV::Report("* Z-Warning *: cannot load \"%s\" font. Loading default font (\"%s\")...\n", name, kDefaultFont);
  return GetFont(kDefaultFont);
}

ORV::ITexture* CKD_ZFontMng::LoadPackTexture(const char* path, const char* textureName) {
  // A font's texture is made on the device: without one the pack (a
  // megabyte or more) is not read at all.
  if (!m_poDevice) return nullptr;
  ORV::RegisterCoreArchiveTypes();
  ORV::RegisterTextureArchiveTypes();
  ORV::Archive archive;
  ORV::ArchiveLoadHelper helper;
  helper.SetTextureMemoryPool(ORV::TEXMEMPOOL_MANAGED);
  ORV::ITexture* found = nullptr;
  if (helper.BeginLoad(archive, path, m_poDevice) == ORV::eARCHIVE_OK) {
    ORV::CTextureManager* textures = nullptr;
    archive.LoadObject(textures, ORV::ClassId::CTextureManager);
    if (textures) {
      const uint64_t wanted = ORV::Hash64(textureName);
      for (unsigned i = 0; i < textures->GetSize() && !found; ++i) {
        ORV::ITexture* t = textures->GetAt(i);
        // A texture without width or height is passed over, since ReadMet divides by both.
        if (t && t->GetId().GetNameHash() == wanted && t->GetWidth(0) && t->GetHeight(0)) {
          found = t;
          // The reference must be taken before the texture manager is deleted below, so that the
          // texture outlives it.
          found->AddRef();
        }
      }
      ORV::GMemDelete(ORV::gmem, textures);
    }
  }
  helper.EndLoad(archive);
  return found;
}
