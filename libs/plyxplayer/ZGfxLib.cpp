/*
 * Reads a graphic library, an XML description of resource archives, texture pages and sprites, and
 * connects each sprite to its texture. Load works in stages: it checks the declared counts, copies
 * the entries into arrays, closes the document, takes the textures from the archives and only then
 * points the sprites at them. The library owns one reference for each texture found, while sprites
 * borrow the pointer, so ReleaseTextures clears both together. FindSprite and ReleaseSprite keep a
 * use count on each sprite.
 */
#include "libs/plyxplayer/ZGfxLib.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <new>

#include "engine/render/ArchiveLoadHelper.h"
#include "engine/render/Texture.h"
#include "libs/xmllib/XmlFile.h"
#include "orv/Archive.h"
#include "orv/ClassIds.h"
#include "orv/Hash.h"
#include "orv/Memory.h"
#include "orv/ReleaseQueue.h"
#include "orv/Report.h"

namespace {

// Attribute helpers over a narrow document: false when absent or malformed.
bool ZGfxInt(CKD_AbsXmlElement* e, const char* name, long* out) {
  char buffer[64];
  const char* text = e->HasAttributeA(name) ? e->GetAttributeA(name, buffer, sizeof buffer) : nullptr;
  if (!text || !*text) return false;
  char* end = nullptr;
  // Base 0 lets the prefix choose: "16" is 16, "0x10" is 16 and "010" is 8. Anything after the
  // number, even a blank, makes it malformed, and out then keeps the caller's default.
  const long v = std::strtol(text, &end, 0);
  if (*end) return false;
  *out = v;
  return true;
}

bool ZGfxPair(CKD_AbsXmlElement* e, const char* name, long* a, long* b) {
  char buffer[64];
  const char* text = e->HasAttributeA(name) ? e->GetAttributeA(name, buffer, sizeof buffer) : nullptr;
  if (!text) return false;
  char* end = nullptr;
  *a = std::strtol(text, &end, 0);
  // "0 64" gives 0 and 64, as strtol skips the blank before the second number; "0,64" fails at the
  // comma. The first value may already be stored when the call fails.
  if (end == text) return false;
  const char* second = end;
  *b = std::strtol(second, &end, 0);
  return end != second && *end == 0;
}

bool ZGfxName(CKD_AbsXmlElement* e, const char* name, char* out, size_t size) {
  char buffer[264];
  const char* text = e->HasAttributeA(name) ? e->GetAttributeA(name, buffer, sizeof buffer) : nullptr;
  // A name that does not fit with its end mark is refused, not cut, so a shortened name can never
  // stand for another file or texture.
  if (!text || std::strlen(text) >= size || !*text) return false;
  std::strcpy(out, text);
  return true;
}

bool ZGfxSafeName(const char* name) {
  // Two dots are refused anywhere in the name, so even "a..b" fails.
  return name && *name && name[0] != '/' && name[0] != '\\' && !std::strchr(name, ':') && !std::strstr(name, "..");
}

struct SZGfxPage {
  char name[264];
  long resource;
  long width, height;
};

// The textures of one resource archive, found by the hash of their names.
ORV::ITexture* ZGfxFindTexture(ORV::CTextureManager* textures, const char* name) {
  if (!textures) return nullptr;
  const uint64_t id = ORV::Hash64(name);
  for (unsigned i = 0; i < textures->GetSize(); ++i) {
    ORV::ITexture* t = textures->GetAt(i);
    if (t && t->GetId().GetNameHash() == id) return t;
  }
  return nullptr;
}

}  // namespace

SKD_ZGfxLib::~SKD_ZGfxLib() {
  // The sprites must still exist here, because ReleaseTextures clears their texture pointers.
  ReleaseTextures(nullptr);
  ORV::GMemAlignedFree(sprites);
}

void SKD_ZGfxLib::ReleaseTextures(ORV::ReleaseQueue* queue) {
  if (textures) {
    for (uint32_t i = 0; i < textureCount; ++i) {
      if (!textures[i]) continue;
      // With a queue the release is handed over to it; without one it happens at once.
      if (queue)
        queue->ReleaseObject(&textures[i]);
      else
        textures[i]->Release();
      textures[i] = nullptr;
    }
    ORV::GMemAlignedFree(textures);
  }
  // Clearing the pointer and the count makes a second call harmless, such as the destructor's
  // after an earlier release.
  textures = nullptr;
  textureCount = 0;
  for (uint32_t i = 0; i < spriteCount; ++i) sprites[i].texture = nullptr;
}

// Searches in order, so the first of several sprites with one id is found. Each successful call
// adds a use that ReleaseSprite takes back.
SKD_ZGfxSprite* SKD_ZGfxLib::FindSprite(uint32_t spriteId) {
  for (uint32_t i = 0; i < spriteCount; ++i) {
    if (sprites[i].id == spriteId) {
      ++sprites[i].uses;
      return &sprites[i];
    }
  }
  return nullptr;
}

bool SKD_ZGfxLib::ReleaseSprite(SKD_ZGfxSprite* sprite) {
  if (!Owns(sprite)) return false;
  --sprite->uses;
  return true;
}

SKD_ZGfxLib* SKD_ZGfxLib::Load(const char* path, uint32_t id, ORV::CRenderDevice* device) {
  CKD_AbsXmlDoc* doc = CKD_XmlMng::Instance().Open(path, false);
  if (!doc || !CKD_AbsXmlMng::Instance().Load(doc, true) || !doc->m_poRoot) {
    ORV::Report("SKD_ZGfxLib::Load: Unable to read the graphic library \"%s\"", path);
    if (doc) CKD_XmlMng::Instance().Close(doc);
    return nullptr;
  }
  CKD_AbsXmlElement* root = doc->m_poRoot;
  long numRes = 0, numTex = 0, numSpr = 0;
  // A missing or malformed count leaves its 0, and entries of that kind are then ignored.
  ZGfxInt(root, "NumRes", &numRes);
  ZGfxInt(root, "NumTex", &numTex);
  ZGfxInt(root, "NumSpr", &numSpr);
  // Counts are checked against the entries that are there.
  long haveRes = 0, haveTex = 0, haveSpr = 0;
  for (CKD_AbsXmlElement* e = root->GetFirstChild(); e; e = e->m_poNext) {
    if (!e->IsElement()) continue;
    const char* n = e->GetNameA();
    if (!n) continue;
    haveRes += std::strcmp(n, "Res") == 0;
    haveTex += std::strcmp(n, "Tex") == 0;
    haveSpr += std::strcmp(n, "Spr") == 0;
  }
  // A count may be lower than the number of entries but not higher: with five "Spr" entries, a
  // NumSpr of 3 reads the first three and a NumSpr of 6 refuses the library.
  if (numRes < 0 || numTex < 0 || numSpr < 0 || numRes > haveRes || numTex > haveTex || numSpr > haveSpr ||
      numRes > 255 || numTex > 1024 || numSpr > 65535) {
    ORV::Report("SKD_ZGfxLib::Load: the counts of \"%s\" do not match its entries", path);
    CKD_XmlMng::Instance().Close(doc);
    return nullptr;
  }
  SKD_ZGfxLib* lib = ORV::GMemNew<SKD_ZGfxLib>(ORV::gmem, __FILE__, __LINE__, __func__);
  char(*resources)[264] = numRes ? static_cast<char(*)[264]>(ORV::GMemAlignedAlloc(264 * numRes, 16)) : nullptr;
  SZGfxPage* pages = numTex ? static_cast<SZGfxPage*>(ORV::GMemAlignedAlloc(sizeof(SZGfxPage) * numTex, 16)) : nullptr;
  if (lib && numSpr) lib->sprites = static_cast<SKD_ZGfxSprite*>(ORV::GMemAlignedAlloc(sizeof(SKD_ZGfxSprite) * numSpr, 16));
  if (lib && numTex) lib->textures = static_cast<ORV::ITexture**>(ORV::GMemAlignedAlloc(sizeof(ORV::ITexture*) * numTex, 16));
  // Each picture's page, resolved to its texture once the archives are read.
  long* spritePages = numSpr ? static_cast<long*>(ORV::GMemAlignedAlloc(sizeof(long) * numSpr, 16)) : nullptr;
  // The arrays are raw memory at this point. The loop below initialises them entry by entry, with
  // r, t and s counting how far it has come.
  bool ok = lib && (!numRes || resources) && (!numTex || (pages && lib->textures)) &&
            (!numSpr || (lib->sprites && spritePages));
  long r = 0, t = 0, s = 0;
  for (CKD_AbsXmlElement* e = root->GetFirstChild(); ok && e; e = e->m_poNext) {
    if (!e->IsElement() || !e->GetNameA()) continue;
    const char* n = e->GetNameA();
    if (std::strcmp(n, "Res") == 0 && r < numRes) {
      ok = ZGfxName(e, "szName", resources[r], sizeof resources[r]) && ZGfxSafeName(resources[r]);
      ++r;
    } else if (std::strcmp(n, "Tex") == 0 && t < numTex) {
      SZGfxPage& p = pages[t];
      ok = ZGfxName(e, "szName", p.name, sizeof p.name) && ZGfxInt(e, "iResNr", &p.resource) &&
           ZGfxInt(e, "iSizeX", &p.width) && ZGfxInt(e, "iSizeY", &p.height);
      if (ok && (p.width <= 0 || p.height <= 0)) {
        ORV::Report("SKD_ZGfxLib::Load: a texture page of \"%s\" has no size", path);
        ok = false;
      }
      // Set even when the entry is malformed, because t then counts it and the destructor looks at
      // each counted slot.
      lib->textures[t] = nullptr;
      ++t;
    } else if (std::strcmp(n, "Spr") == 0 && s < numSpr) {
      long spriteId = 0, page = 0, x0, x1, y0, y1, rotated = 0;
      ok = ZGfxInt(e, "dwID", &spriteId) && ZGfxInt(e, "iTexNr", &page) && ZGfxPair(e, "aiX", &x0, &x1) &&
           ZGfxPair(e, "aiY", &y0, &y1);
      ZGfxInt(e, "bRot", &rotated);
      // The sprite is constructed before ok is looked at, so the s sprites counted on failure are
      // all valid objects.
      SKD_ZGfxSprite* sprite = ::new (&lib->sprites[s]) SKD_ZGfxSprite();
      sprite->id = static_cast<uint32_t>(spriteId);
      spritePages[s] = -1;
      // The test against t demands that a page stands before its sprites, since only the first t
      // pages are filled in. A sprite on another page is reported and kept without a texture; the
      // load goes on.
      if (ok && page >= 0 && page < numTex && page < t) {
        const float w = static_cast<float>(pages[page].width), h = static_cast<float>(pages[page].height);
        // On a page of 256 by 128, aiX "64 128" and aiY "0 32" give 0.25, 0, 0.5 and 0.25.
        sprite->SetPlacement(x0 / w, y0 / h, x1 / w, y1 / h, rotated != 0);
        spritePages[s] = page;
      } else if (ok) {
        ORV::Report("SKD_ZGfxLib::Load: the sprite %ld of \"%s\" is on a missing page", spriteId, path);
      }
      ++s;
    }
  }
  // The names and numbers needed later have been copied, so the document can go before the result
  // is checked.
  CKD_XmlMng::Instance().Close(doc);
  if (!ok) {
    ORV::Report("SKD_ZGfxLib::Load: the graphic library \"%s\" is malformed", path);
    if (lib) {
      // Only the entries reached are counted, so the destructor stays off the uninitialised rest:
      // a failure at the third of ten sprites gives 3.
      lib->spriteCount = static_cast<uint32_t>(s);
      lib->textureCount = static_cast<uint32_t>(t);
      ORV::GMemDelete(ORV::gmem, lib);
    }
    ORV::GMemAlignedFree(resources);
    ORV::GMemAlignedFree(pages);
    ORV::GMemAlignedFree(spritePages);
    return nullptr;
  }
  lib->id = id;
  lib->spriteCount = static_cast<uint32_t>(numSpr);
  lib->textureCount = static_cast<uint32_t>(numTex);
  // The folder of the description holds the resource archives.
  char folder[264] = {0};
  if (const char* slash = std::max(std::strrchr(path, '\\'), std::strrchr(path, '/')))
    std::snprintf(folder, sizeof folder, "%.*s", static_cast<int>(slash - path + 1), path);
  // The index i is what a page's iResNr refers to, counted from 0 in document order. A page naming
  // no such archive keeps a null texture.
  for (long i = 0; i < numRes; ++i) {
    char file[600];
    std::snprintf(file, sizeof file, "%s%s.bin", folder, resources[i]);
    ORV::Archive archive;
    ORV::ArchiveLoadHelper helper;
    ORV::CTextureManager* loaded = nullptr;
    // Without a device no archive is opened and each is reported as unreadable, yet the library is
    // still returned with its sprites' placement.
    if (device && helper.BeginLoad(archive, file, device) == ORV::eARCHIVE_OK &&
        archive.LoadObject(loaded, ORV::ClassId::CTextureManager) == ORV::eARCHIVE_OK && loaded) {
      for (long p = 0; p < numTex; ++p) {
        if (pages[p].resource != i || lib->textures[p]) continue;
        lib->textures[p] = ZGfxFindTexture(loaded, pages[p].name);
        // The reference must be taken before the loaded manager is deleted below.
        if (lib->textures[p]) lib->textures[p]->AddRef();
      }
    } else {
      ORV::Report("SKD_ZGfxLib::Load: the resource archive \"%s\" could not be read", file);
    }
    if (loaded) ORV::GMemDelete(ORV::gmem, loaded);
    helper.EndLoad(archive);
  }
  // This waits until all archives are read, as a sprite's page may come from any of them.
  for (uint32_t i = 0; i < lib->spriteCount; ++i)
    lib->sprites[i].texture = spritePages[i] >= 0 ? lib->textures[spritePages[i]] : nullptr;
  ORV::GMemAlignedFree(resources);
  ORV::GMemAlignedFree(pages);
  ORV::GMemAlignedFree(spritePages);
  return lib;
}
