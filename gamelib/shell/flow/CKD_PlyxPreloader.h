// CKD_PlyxPreloader: what a preload state of the game flow preloaded before
// its menu screens open, so that no page waits for the disc: menu files
// kept in memory, menu pages kept loaded with their dictionaries and
// libraries, and texture libraries, each from a list file. The menu screens
// load and release the items (IKD_MenuScreens). ReleaseAll gives
// everything back: files first, pages second, texture libraries last.
#pragma once

#include "gamelib/shell/flow/CKD_PreloadedResourceInfoArray.h"

class CKD_PlyxPreloader {
 public:
  CKD_PlyxPreloader();
  virtual ~CKD_PlyxPreloader();

  // Each reads its list (an XML document whose root has one child per
  // item, each with the attribute "Value") and loads each item. A filled
  // list is released first (reported); a missing list file is reported and
  // leaves the list as it was.
  void PreloadTextureLibraries(const char* listFile);
  void PreloadMenuFiles(const char* listFile);
  void PreloadMenuPages(const char* listFile);
  void ReleaseAll();

  CKD_PreloadedResourceInfoArray& Files() { return m_oFiles; }
  CKD_PreloadedResourceInfoArray& Pages() { return m_oPages; }
  CKD_PreloadedResourceInfoArray& TextureLibraries() { return m_oTextureLibraries; }

 private:
  static void RunList(CKD_PreloadedResourceInfoArray& array, const char* listFile, const char* reporter);

  CKD_PreloadedResourceInfoArray m_oFiles;
  CKD_PreloadedResourceInfoArray m_oPages;
  CKD_PreloadedResourceInfoArray m_oTextureLibraries;
};
