// CKD_XmlDoc: the one document implementation. It builds its element tree
// over a checked binary image (its own copy or the caller's buffer) or over
// a document libxml2 parsed, and writes the binary image of a parsed tree.
#pragma once

#include <cstddef>
#include <cstdint>

#include "libs/xmllib/AbsXmlDoc.h"
#include "libs/xmllib/XmlElemPrealloc.h"

struct _xmlDoc;
struct _xmlNode;
class CKD_AbsXmlElement;
class CKD_XmlElement;

class CKD_XmlDoc : public CKD_AbsXmlDoc {
 public:
  CKD_XmlDoc(const char* path, bool wide, _xmlDoc* wrapped);
  ~CKD_XmlDoc() override;

  CKD_AbsXmlElement* CreateElement(const void* name) override;
  CKD_AbsXmlElement* CreateText(const void* text, bool quoted) override;
  CKD_AbsXmlElement* CreateComment(const void* text) override;
  void SetWrappedDocument(_xmlDoc* doc) override;
  bool PrecomputeBinaryData(bool fourByte = false, void* buffer = nullptr, uint32_t capacity = 0) override;
  bool WriteBinaryData(const char* path = nullptr) override;
  bool LoadBinaryData(const char* path = nullptr) override;
  CKD_XmlElement* NewElement(_xmlNode* node, bool check) override;
  CKD_XmlElemPrealloc* GetElementPool() override { return &m_oPool; }
  void ForgetBinaryData() override;

  // Takes a copy of an image held in memory and builds the tree over it
  // (LoadBinaryData without the file); false for a damaged image.
  bool LoadBinaryImage(const void* data, size_t size);
  // Builds the tree over the image already in m_pDataBuff; false, with the
  // tree left empty, when the image is damaged.
  bool BuildFromBinaryData();
  // Takes over a parsed libxml2 document and builds the element tree over
  // its nodes (comments only with the keep-comments flag).
  bool BuildFromParsedDocument(_xmlDoc* parsed);

 private:
  void FreeImage();
  void ResetTree();
};
