/*
 * Produces the four files that make up a font, in the form the font reader expects. Write makes
 * the two metrics texts and stores them first, then WriteTexturePack copies the texels into a new
 * texture and saves it as an archive pair. The pair is written in a fixed order through one shared
 * stream context, which ties the texture records to the pack that holds their data. Errors come
 * back as false, with a message when the caller passed a string for it.
 */
#include "libs/plyxplayer/ZFontWriter.h"

#include <cstdio>
#include <cstring>

#include "engine/render/DX9EngineStreamContext.h"
#include "engine/render/DX9ResourcePack.h"
#include "engine/render/EngineStreamContextBase.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureArchive.h"
#include "orv/Archive.h"
#include "orv/ClassIds.h"
#include "orv/Stream.h"
#include "orv/TypeRegistry.h"
#include "pl/file.h"

std::string CZFontWriter::MetText(const std::vector<SZFontGlyphRect>& glyphs) {
  std::string text;
  // The longest line has a code of 10 digits, four numbers of 11 characters and 8 more characters,
  // 62 in all, so it is never cut.
  char line[96];
  for (const SZFontGlyphRect& g : glyphs) {
    // The reader ends a line at the carriage return and skips the line feed. It stops after five
    // numbers, so the "#" has no effect on it.
    std::snprintf(line, sizeof line, "%u %d %d %d %d #\r\n", g.code, g.left, g.top, g.right, g.bottom);
    text += line;
  }
  return text;
}

std::string CZFontWriter::SpcText(float spacing) {
  char text[64];
  // ReadSpc passes over the first line, so its word is free, but its line feed is required. A
  // spacing of 1.5 is written as "1.5000"; digits past the fourth decimal are rounded away.
  std::snprintf(text, sizeof text, "spacing\r\n%.4f\r\n", static_cast<double>(spacing));
  return text;
}

bool CZFontWriter::WriteTexturePack(const std::string& folder, const std::string& fileName, unsigned width,
                                    unsigned height, const std::vector<uint32_t>& argb, ORV::CRenderDevice* device,
                                    std::string* error) {
  using namespace ORV;
  auto fail = [&](const char* what) {
    if (error) *error = what;
    return false;
  };
  // One factor is widened first so that, where size_t has 64 bits, a large width times height
  // cannot wrap and match a small array.
  if (argb.size() != static_cast<size_t>(width) * height || width == 0 || height == 0)
    return fail("texture size does not match its texels");
  RegisterCoreArchiveTypes();
  RegisterTextureArchiveTypes();
  auto* texture = static_cast<ITexture2d*>(CTextureManager::Create(ClassId::CDX9Texture2d));
  if (!texture) return fail("cannot create a texture");
  if (texture->Initialize(width, height, 1, TEXFMT_A8R8G8B8, PALETTEFORMAT_NONE, TEXMEMPOOL_MANAGED, 0, 0,
                          MULTISAMPLE_NONE) != TEXRESULT_SUCCESS) {
    texture->Release();
    return fail("cannot create a texture of that size");
  }
  SLockedRect r{};
  if (texture->LockSurface(&r, TEXLOCK_READWRITE, 0, 0) != TEXRESULT_SUCCESS) {
    texture->Release();
    return fail("cannot fill the texture");
  }
  // Rows are copied one by one because the surface's pitch may exceed the row: 100 texels take 400
  // bytes, and with a pitch of 512 the next row starts 112 bytes further on.
  for (unsigned y = 0; y < height; ++y)
    std::memcpy(static_cast<uint8_t*>(r.bits) + static_cast<size_t>(y) * r.pitch, &argb[static_cast<size_t>(y) * width],
                width * 4u);
  texture->UnlockSurface(0, 0);
  // The reader looks the texture up by the hash of the file name, so any other name here would
  // make the font fail to load.
  texture->SetName(TString<char>(fileName.c_str()));

  bool ok = true;
  {
    // The manager lives only in this block, so it is gone before this function gives up its own
    // texture reference at the end.
    CTextureManager manager;
    manager.Add(texture);
    auto* pack = static_cast<DX9ResourcePack*>(DX9ResourcePack::Create());
    auto* context = static_cast<DX9EngineStreamContext*>(DX9EngineStreamContext::Create());
    context->Initialize(device, pack, eENDIANNESS_LITTLE);
    // The texture records go first: saving them fills the pack. Both files
    // are written beside their places and take them only once both closed
    // whole, so a failed write leaves the previous font as it was.
    const std::string paths[2] = {folder + fileName + ".bin", folder + fileName + ".res"};
    for (int part = 0; part < 2 && ok; ++part) {
      Archive archive;
      archive.SetContext(context, kEngineStreamContextId);
      FileOutputStream out;
      ok = out.Open(TString<char>((paths[part] + ".part").c_str())) && archive.BeginSave(out) == eARCHIVE_OK;
      if (ok) {
        if (part == 0)
          ok = archive.SaveObject(&manager, ClassId::CTextureManager) == eARCHIVE_OK;
        else
          ok = archive.SaveObject(static_cast<ResourcePackBase*>(pack), ClassId::ResourcePackBase) == eARCHIVE_OK;
        // EndSave and Close run even after a failed save, with ok tested last, so the archive and
        // the stream are always finished once begun.
        ok = archive.EndSave() == eARCHIVE_OK && ok;
      }
      ok = out.Close() && ok;
      if (!ok && error) *error = "cannot write " + paths[part];
    }
    // After a failed write no rename is tried, and the loop only deletes the scratch files.
    for (const std::string& path : paths) {
      const std::string scratch = path + ".part";
      if (ok && !pl::FileRename(scratch.c_str(), path.c_str())) {
        ok = false;
        if (error) *error = "cannot replace " + path;
      }
      if (!ok) pl::FileDelete(scratch.c_str());
    }
    pack->Release();
    context->Release();
  }
  texture->Release();
  return ok;
}

bool CZFontWriter::Write(const std::string& folder, const std::string& fileName, unsigned width, unsigned height,
                         const std::vector<uint32_t>& argb, const std::vector<SZFontGlyphRect>& glyphs, float spacing,
                         ORV::CRenderDevice* device, std::string* error) {
  const std::string met = MetText(glyphs), spc = SpcText(spacing);
  // When the ".met" file cannot be replaced the ".spc" file is not tried, and the texture pack is
  // not written either.
  if (!pl::ReplaceFile((folder + fileName + ".met").c_str(), met.data(), met.size()) ||
      !pl::ReplaceFile((folder + fileName + ".spc").c_str(), spc.data(), spc.size())) {
    if (error) *error = "cannot write the metrics of " + fileName;
    return false;
  }
  return WriteTexturePack(folder, fileName, width, height, argb, device, error);
}
