// Small helpers of the rider's XML readers: tag names compared without
// regard to letter case, and an element's text copied into a bounded
// buffer.
#pragma once

#include <cstddef>
#include <cstring>

#include "libs/xmllib/XmlFile.h"

namespace riderxml {

inline bool SameTag(CKD_AbsXmlElement* e, const char* name) {
  if (!e || !e->IsElement()) return false;
  const char* tag = e->GetNameA();
  if (!tag) return false;
  for (;; ++tag, ++name) {
    char a = *tag, b = *name;
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
    if (!a) return true;
  }
}

// The element's text into out (at most capacity - 1 characters); false
// (out empty) when it does not fit.
inline bool CopyText(CKD_AbsXmlElement* e, char* out, size_t capacity) {
  out[0] = 0;
  const char* text = e ? e->GetStringA() : nullptr;
  if (!text) return true;
  const size_t n = strnlen(text, capacity);
  if (n >= capacity) return false;
  std::memcpy(out, text, n);
  out[n] = 0;
  return true;
}

// Opens and fills a document read through the game's XML manager; closed
// when it goes.
class Document {
 public:
  explicit Document(const char* path) : m_pDoc(path ? CKD_XmlMng::Instance().Open(path, false) : nullptr) {
    m_bLoaded = m_pDoc && CKD_AbsXmlMng::Instance().Load(m_pDoc, false);
  }
  ~Document() {
    if (m_pDoc) CKD_XmlMng::Instance().Close(m_pDoc);
  }
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  CKD_AbsXmlElement* Root() const { return m_bLoaded ? m_pDoc->m_poRoot : nullptr; }

 private:
  CKD_AbsXmlDoc* m_pDoc;
  bool m_bLoaded = false;
};

}  // namespace riderxml
