// libFuzzer target: binary XML caches from untrusted bytes. Every image must
// either load and be walked safely, or be refused.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "libs/xmllib/XmlFile.h"
#include "libs/xmllib/fuzz/BmlSeeds.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"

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
// Caches written by the converter from a few XML texts.
void WriteSeeds(const char* dir) {
  const char* texts[] = {
      "<root/>",
      "<root a=\"1\" name=\"grid\"><bike id=\"7\">fast</bike><!-- note --><track colour=\"#FF8000\"/></root>",
      "<list><item>1</item><item>2</item><item>3</item><nested><deeper><deepest>x</deepest></deeper></nested></list>",
  };
  xmlfuzz::WriteBmlSeeds(dir, "cache", {std::begin(texts), std::end(texts)});
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (bool wide : {true, false}) {
    CKD_XmlDoc doc("fuzz.xml", wide, nullptr);
    if (doc.LoadBinaryImage(data, size)) Walk(doc.m_poRoot, 0);
    doc.SetMode(kXmlDocClosed);
  }
  return 0;
}
