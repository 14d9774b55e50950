// CKD_XmlMng: the one manager implementation, over libxml2 (parsing and
// saving XML text, with file access routed through the XML file hooks).
#pragma once

#include "libs/xmllib/AbsXmlMng.h"

class CKD_AbsXmlDoc;

class CKD_XmlMng : public CKD_AbsXmlMng {
 public:
  CKD_XmlMng();
  ~CKD_XmlMng() override;

  CKD_AbsXmlDoc* Create(const char* path, const char* rootName, bool wide) override;
  CKD_AbsXmlDoc* Open(const char* path, bool wide) override;
  void Close(CKD_AbsXmlDoc* doc) override { CKD_AbsXmlMng::Close(doc); }
  bool SaveXml(CKD_AbsXmlDoc* doc, bool reportErrors) override;
  bool ParseXml(CKD_AbsXmlDoc* doc, bool reportErrors) override;

  static CKD_XmlMng& Instance();
};
