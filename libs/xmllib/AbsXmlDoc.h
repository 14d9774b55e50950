// CKD_AbsXmlDoc: an XML document: its path, mode, root element, binary
// image and element pool. At run time every document is filled from its
// binary cache (the file of the same name whose last three characters are
// "bml"), so no XML text is parsed while the game runs.
#pragma once

#include <cstdint>

#include "libs/xmllib/XmlConstants.h"
#include "libs/xmllib/XmlElemPrealloc.h"

struct _xmlDoc;
struct _xmlNode;
class CKD_AbsXmlElement;
class CKD_XmlElement;

class CKD_AbsXmlDoc {
 public:
  CKD_AbsXmlDoc(const char* path, bool wide);
  virtual ~CKD_AbsXmlDoc();
  CKD_AbsXmlDoc(const CKD_AbsXmlDoc&) = delete;
  CKD_AbsXmlDoc& operator=(const CKD_AbsXmlDoc&) = delete;

  virtual CKD_AbsXmlElement* CreateElement(const void* name) = 0;
  virtual CKD_AbsXmlElement* CreateText(const void* text, bool quoted) = 0;
  virtual CKD_AbsXmlElement* CreateComment(const void* text) = 0;
  virtual void SetMode(uint32_t mode) { m_uMode = mode; }
  virtual void SetWrappedDocument(_xmlDoc* doc) { m_poWrDoc = doc; }
  // Builds the binary image of the parsed tree; false when it did not fit.
  virtual bool PrecomputeBinaryData(bool fourByte = false, void* buffer = nullptr, uint32_t capacity = 0) = 0;
  // Saves the image to path (null: the cache path); true when written.
  virtual bool WriteBinaryData(const char* path = nullptr) = 0;
  // Reads an image (null: the cache path) and builds the tree over it.
  virtual bool LoadBinaryData(const char* path = nullptr) = 0;
  virtual CKD_XmlElement* NewElement(_xmlNode* node, bool check) = 0;
  virtual CKD_XmlElemPrealloc* GetElementPool() = 0;
  virtual void ForgetBinaryData() = 0;

  bool IsWide() const { return m_bWide != 0; }
  // The cache path: the document path with its last three characters "bml".
  void GetCachePath(char* out) const;

  uint32_t m_uMode = kXmlDocClosed;
  char m_szPath[kXmlPathSize] = {};
  alignas(4) unsigned char m_aScratch[kXmlScratchBytes] = {};
  _xmlDoc* m_poWrDoc = nullptr;
  CKD_AbsXmlElement* m_poRoot = nullptr;
  uint8_t m_bWide = 0;
  uint8_t m_bKeepComments = 0;
  uint32_t m_uReserved = 0;
  unsigned char* m_pDataBuff = nullptr;
  uint32_t m_uDataSize = 0;
  CKD_XmlElemPrealloc m_oPool;
};
