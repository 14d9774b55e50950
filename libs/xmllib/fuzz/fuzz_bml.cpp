// libFuzzer target: binary XML caches from untrusted bytes. Every image must
// either load and be walked safely, or be refused.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "libs/xmllib/XmlFile.h"

namespace {
void Walk(CKD_AbsXmlElement* e, int depth) {
  if (!e || depth > 2000) return;
  e->GetNameW();
  e->GetTextW();
  e->GetCommentW();
  e->GetAttributeW(u"name");
  e->HasAttributeW(u"id");
  e->GetStringW();
  e->GetInt(0);
  uint32_t colour;
  e->GetColour(&colour);
  for (CKD_AbsXmlElement* c = e->GetFirstChild(); c; c = c->m_poNext) Walk(c, depth + 1);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (bool wide : {true, false}) {
    CKD_XmlDoc doc("fuzz.xml", wide, nullptr);
    if (doc.LoadBinaryImage(data, size)) Walk(doc.m_poRoot, 0);
    doc.SetMode(kXmlDocClosed);
  }
  return 0;
}
