/*
 * Closes and loads documents while holding the manager's lock. Load picks its route from two
 * modes: a document in write mode is saved, otherwise the manager's mode word decides whether the
 * XML text is tried before the binary cache.
 */
#include "libs/xmllib/AbsXmlMng.h"

#include "libs/xmllib/AbsXmlDoc.h"
#include "libs/xmllib/XmlMng.h"
#include "libs/xmllib/XmlReport.h"
#include "orv/Memory.h"

using namespace XmlLib;
using pl::ScopedLock;

CKD_AbsXmlMng::CKD_AbsXmlMng() { m_bLockCreated = 1; }

CKD_AbsXmlMng::~CKD_AbsXmlMng() = default;

CKD_AbsXmlMng& CKD_AbsXmlMng::Instance() { return CKD_XmlMng::Instance(); }

void CKD_AbsXmlMng::Close(CKD_AbsXmlDoc* doc) {
  if (!doc) return;
  ScopedLock lock(m_oLock);
  doc->SetMode(kXmlDocClosed);
  ORV::GMemDelete(ORV::gmem, doc);
}

bool CKD_AbsXmlMng::Load(CKD_AbsXmlDoc* doc, bool reportErrors) {
  if (!doc) return false;
  ScopedLock lock(m_oLock);
  if (doc->m_uMode == kXmlDocClosed) Report("CKD_AbsXmlMng::Load", "document not yet opened!");
  if (doc->m_uMode == kXmlDocWrite) {
    bool ok = SaveXml(doc, reportErrors);
    if (!ok && reportErrors) Report("CKD_AbsXmlMng::Load", "cannot write on file %s", doc->m_szPath);
    return ok;
  }
  // A failed parse is not final: control falls through to the cache, where the null path selects
  // the document's own cache path.
  if ((m_uMode & kXmlModeParseSource) && ParseXml(doc, reportErrors)) return true;
  bool ok = doc->LoadBinaryData(nullptr);
  if (!ok && reportErrors) Report("CKD_AbsXmlMng::Load", "cannot read from file %s", doc->m_szPath);
  return ok;
}
