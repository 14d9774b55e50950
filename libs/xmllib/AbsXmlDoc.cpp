/*
 * Stores a document's path and width, derives its cache path, and reports documents destroyed
 * while still open.
 */
#include "libs/xmllib/AbsXmlDoc.h"

#include <cstdio>
#include <cstring>

#include "libs/xmllib/XmlReport.h"

using namespace XmlLib;

CKD_AbsXmlDoc::CKD_AbsXmlDoc(const char* path, bool wide) {
  if (!path || !*path) Report("CKD_AbsXmlDoc::CKD_AbsXmlDoc", "invalid document file name! (error!)");
  // A null path becomes empty; a longer one than the field is cut.
  snprintf(m_szPath, sizeof m_szPath, "%s", path ? path : "");
  m_bWide = wide ? 1 : 0;
}

CKD_AbsXmlDoc::~CKD_AbsXmlDoc() {
  if (m_uMode != kXmlDocClosed)
    Report("CKD_AbsXmlDoc::~CKD_AbsXmlDoc",
           "document %s already open!Call CKD_AbsXmlMng::Close() method to close and release this object.",
           m_szPath);
}

void CKD_AbsXmlDoc::GetCachePath(char* out) const {
  snprintf(out, kXmlPathSize, "%s", m_szPath);
  size_t n = strlen(out);
  // "Sfx.xml" becomes "Sfx.bml"; paths under three characters stay unchanged.
  if (n >= 3) memcpy(out + n - 3, "bml", 3);
}
