// libFuzzer target: binary XML caches from untrusted bytes. Every image must
// either load and be walked safely, or be refused.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "libs/xmllib/XmlFile.h"
#include "libs/xmllib/XmlToBml.h"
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
// Caches written by the converter from a few XML texts (the seed run's
// working directory is scratch, see scripts/fuzz_seeds.sh).
void WriteSeeds(const char* dir) {
  const char* texts[] = {
      "<root/>",
      "<root a=\"1\" name=\"grid\"><bike id=\"7\">fast</bike><!-- note --><track colour=\"#FF8000\"/></root>",
      "<list><item>1</item><item>2</item><item>3</item><nested><deeper><deepest>x</deepest></deeper></nested></list>",
  };
  int n = 0;
  for (const char* text : texts) {
    FILE* f = std::fopen("seed.xml", "wb");
    if (!f || std::fputs(text, f) < 0 || std::fclose(f) != 0) std::exit(1);
    std::string error;
    if (!XmlLib::ConvertXmlFileToBml("seed.xml", &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::exit(1);
    }
    std::vector<uint8_t> bytes;
    if (FILE* b = std::fopen("seed.bml", "rb")) {
      int c;
      while ((c = std::fgetc(b)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
      std::fclose(b);
    }
    fuzzseeds::Write(dir, "cache" + std::to_string(n++) + ".bml", bytes);
  }
  std::remove("seed.xml");
  std::remove("seed.bml");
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
