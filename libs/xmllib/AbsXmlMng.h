// CKD_AbsXmlMng: the process-wide XML manager that opens, fills, saves and
// closes documents under one lock. Its mode word chooses whether XML text
// is parsed first (tools) and whether binary buffers belong to the caller.
#pragma once

#include <cstdint>

#include "libs/xmllib/XmlConstants.h"
#include "pl/thread.h"

class CKD_AbsXmlDoc;

class CKD_AbsXmlMng {
 public:
  CKD_AbsXmlMng();
  virtual ~CKD_AbsXmlMng();
  CKD_AbsXmlMng(const CKD_AbsXmlMng&) = delete;
  CKD_AbsXmlMng& operator=(const CKD_AbsXmlMng&) = delete;

  virtual CKD_AbsXmlDoc* Create(const char* path, const char* rootName, bool wide) = 0;
  virtual CKD_AbsXmlDoc* Open(const char* path, bool wide) = 0;
  virtual void Close(CKD_AbsXmlDoc* doc);
  virtual bool SaveXml(CKD_AbsXmlDoc* doc, bool reportErrors) = 0;
  virtual bool ParseXml(CKD_AbsXmlDoc* doc, bool reportErrors) = 0;

  // Fills an opened document (or saves a created one); true when the
  // document has its tree (or was written).
  bool Load(CKD_AbsXmlDoc* doc, bool reportErrors);

  // The process-wide manager.
  static CKD_AbsXmlMng& Instance();

  uint32_t m_uMode = 0;
  pl::CriticalSection m_oLock;
  uint8_t m_bLockCreated = 0;
};
