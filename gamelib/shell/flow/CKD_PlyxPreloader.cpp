#include "gamelib/shell/flow/CKD_PlyxPreloader.h"

#include "gamelib/shell/adapters/ShellNeighbours.h"
#include "gamelib/shell/app/ShellReport.h"
#include "libs/xmllib/XmlFile.h"

namespace {

// The menu screens go before the game flow as the program ends: a preload
// state torn down with the flow then has nothing to give back (what it
// held went with the menu player), and without them nothing loads.
IKD_MenuScreens* Screens() { return Shell::Neighbours().menuScreens; }

void LoadFile(const char16_t* v, int i, uint32_t* e) {
  if (IKD_MenuScreens* s = Screens()) s->LoadMenuFile(v, i, e);
}
void ReleaseFile(uint32_t* e) {
  if (IKD_MenuScreens* s = Screens()) s->ReleaseMenuFile(e);
}
void LoadPage(const char16_t* v, int i, uint32_t* e) {
  if (IKD_MenuScreens* s = Screens()) s->LoadMenuPage(v, i, e);
}
void ReleasePage(uint32_t* e) {
  if (IKD_MenuScreens* s = Screens()) s->ReleaseMenuPage(e);
}
void LoadLibrary(const char16_t* v, int i, uint32_t* e) {
  if (IKD_MenuScreens* s = Screens()) s->LoadTextureLibrary(v, i, e);
}
void ReleaseLibrary(uint32_t* e) {
  if (IKD_MenuScreens* s = Screens()) s->ReleaseTextureLibrary(e);
}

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

void CKD_PlyxPreloader::PreloadMenuFiles(const char* listFile) {
  RunList(m_oFiles, listFile, "CKD_PlyxPreloader::PreloadMenuFiles");
}

void CKD_PlyxPreloader::PreloadMenuPages(const char* listFile) {
  RunList(m_oPages, listFile, "CKD_PlyxPreloader::PreloadMenuPages");
}

void CKD_PlyxPreloader::PreloadTextureLibraries(const char* listFile) {
  RunList(m_oTextureLibraries, listFile, "CKD_PlyxPreloader::PreloadTextureLibraries");
}

void CKD_PlyxPreloader::RunList(CKD_PreloadedResourceInfoArray& array, const char* listFile, const char* reporter) {
  CKD_AbsXmlMng& manager = CKD_XmlMng::Instance();
  CKD_AbsXmlDoc* doc = listFile ? manager.Open(listFile, true) : nullptr;
  if (!doc || !manager.Load(doc, true) || !doc->m_poRoot) {
    // Without a document there is nothing to read: the list keeps what it
    // held.
    Shell::Report(reporter, "File \"%s\" is missing !", listFile ? listFile : "");
    if (doc) manager.Close(doc);
    return;
  }
  CKD_AbsXmlElement* root = doc->m_poRoot;
  // One item per element child; text between the items is no item.
  uint32_t count = 0;
  CKD_AbsXmlElement* child = root->GetFirstChild();
  for (uint32_t i = 0; child && i < root->m_uChildCount; ++i, child = child->m_poNext)
    if (child->IsElement()) ++count;
  if (array.Init(count)) {
    child = root->GetFirstChild();
    int index = 0;
    for (uint32_t i = 0; child && i < root->m_uChildCount; ++i, child = child->m_poNext)
      if (child->IsElement()) {
        array.Load(child->GetAttributeW(u"Value"), index);
        ++index;
      }
  }
  manager.Close(doc);
}
