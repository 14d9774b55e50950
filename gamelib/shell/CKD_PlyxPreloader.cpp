/*
 * Holds preload lists for menu files, menu pages and texture libraries, whose load and release
 * calls go through plain functions to the menu screens neighbour. File and page lists are passed
 * to that neighbour along with this object, while the texture library list is read from XML here.
 */
#include "gamelib/shell/CKD_PlyxPreloader.h"

#include "gamelib/shell/ShellNeighbours.h"
#include "gamelib/shell/ShellReport.h"
#include "libs/xmllib/XmlFile.h"

namespace {

// Looked up on each call, so the neighbour must be set whenever a list loads or releases
// something.
IKD_MenuScreens* Screens() { return Shell::Neighbours().menuScreens; }

void LoadFile(const char16_t* v, int i, uint32_t* e) { Screens()->LoadMenuFile(v, i, e); }
void ReleaseFile(uint32_t* e) { Screens()->ReleaseMenuFile(e); }
void LoadPage(const char16_t* v, int i, uint32_t* e) { Screens()->LoadMenuPage(v, i, e); }
void ReleasePage(uint32_t* e) { Screens()->ReleaseMenuPage(e); }
void LoadLibrary(const char16_t* v, int i, uint32_t* e) { Screens()->LoadTextureLibrary(v, i, e); }
void ReleaseLibrary(uint32_t* e) { Screens()->ReleaseTextureLibrary(e); }

}  // namespace

CKD_PlyxPreloader::CKD_PlyxPreloader()
    : m_oFiles(1, &LoadFile, &ReleaseFile),
      m_oPages(3, &LoadPage, &ReleasePage),
      m_oTextureLibraries(1, &LoadLibrary, &ReleaseLibrary) {}

CKD_PlyxPreloader::~CKD_PlyxPreloader() { ReleaseAll(); }

void CKD_PlyxPreloader::ReleaseAll() {
  m_oFiles.Cleanup();
  m_oPages.Cleanup();
  m_oTextureLibraries.Cleanup();
}

void CKD_PlyxPreloader::PreloadMenuFiles(const char* listFile) { Screens()->PreloadMenuFiles(this, listFile); }

void CKD_PlyxPreloader::PreloadMenuPages(const char* listFile) { Screens()->PreloadMenuPages(this, listFile); }

void CKD_PlyxPreloader::PreloadTextureLibraries(const char* listFile) {
  CKD_AbsXmlMng& manager = CKD_XmlMng::Instance();
  CKD_AbsXmlDoc* doc = manager.Open(listFile, true);
  // The report does not end the method: without a root the count stays 0, and a document that was
  // opened is still closed below.
  if (!doc || !manager.Load(doc, true) || !doc->m_poRoot)
    Shell::Report("CKD_PlyxPreloader::PreloadTextureLibraries", "cannot read the list \"%s\"",
                  listFile ? listFile : "");
  CKD_AbsXmlElement* root = doc ? doc->m_poRoot : nullptr;
  // One item per element child; text between the items is no item.
  uint32_t count = 0;
  CKD_AbsXmlElement* child = root ? root->GetFirstChild() : nullptr;
  for (uint32_t i = 0; child && i < root->m_uChildCount; ++i, child = child->m_poNext)
    if (child->IsElement()) ++count;
  // The list is sized before anything loads, so both passes must accept the same children. Text,
  // element, text, element gives a count of 2 and the indices 0 and 1.
  if (m_oTextureLibraries.Init(count)) {
    child = root ? root->GetFirstChild() : nullptr;
    int index = 0;
    for (uint32_t i = 0; child && i < root->m_uChildCount; ++i, child = child->m_poNext)
      if (child->IsElement()) {
        m_oTextureLibraries.Load(child->GetAttributeW(u"Value"), index);
        ++index;
      }
  }
  if (doc) manager.Close(doc);
}
