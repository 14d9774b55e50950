/*
 * Turns pictures into the three files of a graphic library and keeps the list that names the
 * libraries. Build places the pictures on pages, copies them into textures, saves the texture
 * manager and the resource pack as two archives in memory, and describes the placements in XML.
 * Write runs Build and stores the results, so nothing reaches the disk unless the whole library
 * could be made. AddToList is separate: it reads the list, lets ListWithLibrary edit the text and
 * replaces the file.
 */
#include "libs/plyxplayer/ZGfxLibWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/render/DX9EngineStreamContext.h"
#include "engine/render/DX9ResourcePack.h"
#include "engine/render/Texture.h"
#include "libs/plyxplayer/ZID.h"
#include "orv/Archive.h"
#include "orv/ClassIds.h"
#include "orv/FileSystem.h"
#include "orv/MemoryOutputStream.h"
#include "pl/file.h"

SKD_ZGfxPicture SKD_ZGfxPicture::Solid(const std::string& name, uint32_t width, uint32_t height, uint32_t argb) {
  SKD_ZGfxPicture p;
  p.name = name;
  p.width = width;
  p.height = height;
  // Widened before multiplying, so the product does not wrap at 32 bits where size_t is larger.
  p.argb.assign(size_t(width) * height, argb);
  return p;
}

uint32_t CKD_ZGfxLibWriter::PictureId(const std::string& name) {
  return CKD_ZID::Compute(name.c_str());
}

namespace {

// The page and the top left corner of a picture on it, in pixels.
struct SZGfxPlaced {
  uint32_t page, x, y;
};

// Shelf packing, one pixel apart so that filtering never reads a
// neighbour.
bool ZGfxPack(const std::vector<SKD_ZGfxPicture>& pictures, uint32_t size, std::vector<SZGfxPlaced>* out,
              uint32_t* pages, std::string* error) {
  // The shelf is the tallest picture of the current row. Pictures are placed in the order given,
  // and earlier rows and pages are not revisited, so the order affects the page count.
  uint32_t page = 0, x = 0, y = 0, shelf = 0;
  for (const SKD_ZGfxPicture& p : pictures) {
    if (p.width == 0 || p.height == 0 || p.argb.size() != size_t(p.width) * p.height) {
      *error = "picture '" + p.name + "' has no pixels";
      return false;
    }
    if (p.width > size || p.height > size) {
      *error = "picture '" + p.name + "' is larger than a page";
      return false;
    }
    // On a 256 page, pictures of 100x50, 100x30 and 100x80 go to (0,0), (101,0) and, as 202 + 100
    // is over 256, to (0,51): the shelf of 50 plus the gap.
    if (x + p.width > size) {
      x = 0;
      y += shelf + 1;
      shelf = 0;
    }
    // Tested after the row change, which may have moved y. The picture was checked against the
    // page size, so it fits at the corner of a new page.
    if (y + p.height > size) {
      ++page;
      x = y = shelf = 0;
    }
    // One placement per picture, in the same order: Build pairs the two lists by index.
    out->push_back(SZGfxPlaced{page, x, y});
    x += p.width + 1;
    shelf = std::max(shelf, p.height);
  }
  *pages = pictures.empty() ? 0 : page + 1;
  return true;
}

template <class T>
bool ZGfxSaveArchive(std::vector<uint8_t>* bytes, ORV::DX9EngineStreamContext* context, T* object, unsigned classId) {
  ORV::Archive archive;
  archive.SetContext(context, ORV::kEngineStreamContextId);
  ORV::MemoryOutputStream out;
  if (archive.BeginSave(out) != ORV::eARCHIVE_OK) return false;
  const bool ok = archive.SaveObject(object, classId) == ORV::eARCHIVE_OK;
  // EndSave comes first in the condition, so the archive is ended even when saving the object
  // failed; the bytes are set only when both succeeded.
  if (archive.EndSave() != ORV::eARCHIVE_OK || !ok) return false;
  *bytes = out.GetBytes();
  return true;
}

// Through the engine's file system; false when the file is not written
// whole (the close included).
bool ZGfxStore(const std::string& path, const void* data, size_t size) {
  ORV::GFile* f = ORV::fopen(path.c_str(), "wb");
  if (!f) return false;
  // Kept in a variable so that the file is closed even after a short write.
  const bool written = size == 0 || ORV::fwrite(data, 1, static_cast<unsigned>(size), f) == size;
  // The engine's fclose answers -1 on failure.
  return ORV::fclose(f) >= 0 && written;
}

}  // namespace

bool CKD_ZGfxLibWriter::Write(const std::string& folder, const std::string& name,
                              const std::vector<SKD_ZGfxPicture>& pictures, uint32_t pageSize,
                              ORV::CRenderDevice* device, std::string* error) {
  std::string reason;
  // A caller may pass no error string; a local one stands in, so the code below can write to it
  // without a test.
  if (!error) error = &reason;
  SKD_ZGfxLibFiles files;
  if (!Build(name, pictures, pageSize, device, &files, error)) return false;
  const std::string base = folder.empty() ? name : folder + "/" + name;
  // The description goes last: if an archive cannot be written, no new .lib is left naming it.
  for (const char* ext : {".bin", ".res", ".lib"}) {
    const std::string path = base + ext;
    const bool ok = ext[1] == 'l'   ? ZGfxStore(path, files.lib.data(), files.lib.size())
                    : ext[1] == 'b' ? ZGfxStore(path, files.bin.data(), files.bin.size())
                                    : ZGfxStore(path, files.res.data(), files.res.size());
    if (!ok) {
      *error = "cannot write " + path;
      return false;
    }
  }
  return true;
}

bool CKD_ZGfxLibWriter::Build(const std::string& name, const std::vector<SKD_ZGfxPicture>& pictures,
                              uint32_t pageSize, ORV::CRenderDevice* device, SKD_ZGfxLibFiles* files,
                              std::string* error) {
  std::string reason;
  if (!error) error = &reason;
  if (!device || !files) {
    *error = "no render device";
    return false;
  }
  std::vector<SZGfxPlaced> placed;
  uint32_t pageCount = 0;
  if (!ZGfxPack(pictures, pageSize, &placed, &pageCount, error)) return false;

  ORV::CTextureManager manager;
  std::vector<ORV::ITexture*> pages;
  bool ok = true;
  for (uint32_t p = 0; p < pageCount && ok; ++p) {
    auto* t = static_cast<ORV::ITexture2d*>(ORV::CTextureManager::Create(ORV::ClassId::CDX9Texture2d));
    // From here failures only clear ok instead of returning, so that the releases below are
    // reached on every outcome.
    ok = t && t->Initialize(pageSize, pageSize, 1, ORV::TEXFMT_A8R8G8B8, ORV::PALETTEFORMAT_NONE,
                            ORV::TEXMEMPOOL_MANAGED, 0, 0, ORV::MULTISAMPLE_NONE) == ORV::TEXRESULT_SUCCESS;
    ORV::SLockedRect r{};
    ok = ok && t->LockSurface(&r, ORV::TEXLOCK_READWRITE, 0, 0) == ORV::TEXRESULT_SUCCESS;
    if (ok) {
      // Cleared row by row, since the pitch may be wider than the pixels. Zero is transparent, so
      // gaps and unused space stay invisible.
      for (uint32_t y = 0; y < pageSize; ++y) std::memset(static_cast<uint8_t*>(r.bits) + y * r.pitch, 0, pageSize * 4);
      for (size_t i = 0; i < pictures.size(); ++i) {
        if (placed[i].page != p) continue;
        const SKD_ZGfxPicture& pic = pictures[i];
        // Source rows follow each other without padding, while the page advances by its pitch. At
        // four bytes a pixel, a picture at x 101 starts 404 bytes into the row.
        for (uint32_t y = 0; y < pic.height; ++y)
          std::memcpy(static_cast<uint8_t*>(r.bits) + (placed[i].y + y) * r.pitch + placed[i].x * 4,
                      &pic.argb[size_t(y) * pic.width], pic.width * 4);
      }
      t->UnlockSurface(0, 0);
      // The same name as the Tex entry written below, such as "menu_p0"; change both together.
      t->SetName((name + "_p" + std::to_string(p)).c_str());
      manager.Add(t);
    }
    // Also kept when its setup failed, so that its reference is released at the end.
    if (t) pages.push_back(t);
  }
  ORV::DX9ResourcePack* pack = static_cast<ORV::DX9ResourcePack*>(ORV::DX9ResourcePack::Create());
  auto* context = static_cast<ORV::DX9EngineStreamContext*>(ORV::DX9EngineStreamContext::Create());
  if (ok && pack && context) {
    context->Initialize(device, pack, ORV::eENDIANNESS_LITTLE);
    // Both archives go through one context, which was set up with the pack; the pack is not saved
    // when the manager fails.
    ok = ZGfxSaveArchive(&files->bin, context, &manager, ORV::ClassId::CTextureManager) &&
         ZGfxSaveArchive(&files->res, context, static_cast<ORV::ResourcePackBase*>(pack),
                         ORV::ClassId::ResourcePackBase);
    if (!ok) *error = "cannot make the archives of " + name;
  } else if (ok) {
    // The pages were made, but the pack or the context was not created.
    ok = false;
    *error = "out of memory";
  } else {
    *error = "cannot make the page textures";
  }
  if (pack) pack->Release();
  if (context) context->Release();
  manager.RemoveAll();
  for (ORV::ITexture* t : pages) t->Release();
  if (!ok) return false;

  std::ostringstream xml;
  xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  xml << "<GfxLib NumRes=\"1\" NumTex=\"" << pageCount << "\" NumSpr=\"" << pictures.size() << "\">\n";
  xml << "  <Res szName=\"" << name << "\" bStatic=\"0\"/>\n";
  for (uint32_t p = 0; p < pageCount; ++p)
    xml << "  <Tex szName=\"" << name << "_p" << p << "\" iResNr=\"0\" iSizeX=\"" << pageSize << "\" iSizeY=\""
        << pageSize << "\"/>\n";
  for (size_t i = 0; i < pictures.size(); ++i) {
    const SKD_ZGfxPicture& pic = pictures[i];
    // Left and right, then top and bottom, in pixels, the second of each just past the picture: x
    // 101 and width 100 give "101 201".
    xml << "  <Spr dwID=\"" << PictureId(pic.name) << "\" iTexNr=\"" << placed[i].page << "\" aiX=\"" << placed[i].x
        << " " << placed[i].x + pic.width << "\" aiY=\"" << placed[i].y << " " << placed[i].y + pic.height
        << "\" bRot=\"0\"/>\n";
  }
  xml << "</GfxLib>\n";
  files->lib = xml.str();
  return true;
}

bool CKD_ZGfxLibWriter::AddToList(const std::string& listPath, const std::string& name, const std::string& dependency,
                                  std::string* error) {
  std::string text;
  {
    // A list that cannot be opened leaves the text empty, which starts a new one. The block closes
    // the stream before the file is replaced.
    std::ifstream in(listPath, std::ios::binary);
    if (in) {
      std::ostringstream s;
      s << in.rdbuf();
      text = s.str();
    }
  }
  std::string out;
  if (!ListWithLibrary(text, name, dependency, &out)) {
    if (error) *error = listPath + " is not a library list";
    return false;
  }
  if (!pl::ReplaceFile(listPath.c_str(), out.data(), out.size())) {
    if (error) *error = "cannot write " + listPath;
    return false;
  }
  return true;
}

bool CKD_ZGfxLibWriter::ListWithLibrary(const std::string& listText, const std::string& name,
                                        const std::string& dependency, std::string* result) {
  std::string text = listText;
  if (text.empty()) text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DictionaryList>\n</DictionaryList>\n";
  // One entry per line, as this writer makes them: an entry of the same
  // name is replaced.
  std::istringstream lines(text);
  std::ostringstream out;
  const std::string mine = "name=\"" + name + "\"";
  bool closed = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.find(mine) != std::string::npos) continue;
    if (line.find("</DictionaryList>") != std::string::npos) {
      // The entry goes just before the closing tag, so a new or replaced library ends up last.
      // Names stand without ".lib", which LoadFileList appends.
      out << "  <Lib name=\"" << name << "\">";
      if (!dependency.empty()) out << "<Dependency name=\"" << dependency << "\"/>";
      out << "</Lib>\n";
      closed = true;
    }
    out << line << "\n";
  }
  // Without a closing tag there was no place for the entry; the result is left untouched.
  if (!closed) return false;
  *result = out.str();
  return true;
}
