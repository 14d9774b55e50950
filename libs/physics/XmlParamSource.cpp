// The parameter files' documents through the game's XML manager. Documents
// are opened narrow, so tag names come back as narrow text. Only element
// children count as sections, keys and array values: text and comment
// nodes between them are passed over.
#include <cstring>

#include "libs/physics/ParameterSet.h"
#include "libs/xmllib/XmlFile.h"

namespace Physics {

namespace {

CKD_AbsXmlElement* El(const void* e) { return static_cast<CKD_AbsXmlElement*>(const_cast<void*>(e)); }

const CKD_AbsXmlElement* SkipToElement(CKD_AbsXmlElement* e) {
  while (e && !e->IsElement()) e = e->m_poNext;
  return e;
}

class XmlParamDocSource : public ParamDocSource {
 public:
  void* OpenDocument(const char* path) override { return CKD_XmlMng::Instance().Open(path, false); }
  bool LoadDocument(void* doc) override {
    return CKD_XmlMng::Instance().Load(static_cast<CKD_AbsXmlDoc*>(doc), false);
  }
  void CloseDocument(void* doc) override { CKD_XmlMng::Instance().Close(static_cast<CKD_AbsXmlDoc*>(doc)); }
  const void* GetRoot(void* doc) override { return static_cast<CKD_AbsXmlDoc*>(doc)->m_poRoot; }
  int GetChildCount(const void* e) override {
    int n = 0;
    for (const void* c = GetFirstChild(e); c; c = GetNextSibling(c)) ++n;
    return n;
  }
  const void* GetFirstChild(const void* e) override { return SkipToElement(El(e)->GetFirstChild()); }
  const void* GetNextSibling(const void* e) override { return SkipToElement(El(e)->m_poNext); }
  bool GetName(const void* e, char* out, size_t capacity) override {
    const char* name = El(e)->GetNameA();
    if (!name) return false;
    const size_t n = std::strlen(name);
    if (n + 1 > capacity) return false;
    std::memcpy(out, name, n + 1);
    return true;
  }
  int32_t GetInt(const void* e) override { return El(e)->GetInt(0); }
  float GetFloat(const void* e) override { return El(e)->GetFloat(0.0f); }
};

}  // namespace

ParamDocSource* GetXmlParamDocSource() {
  static XmlParamDocSource s_Source;
  return &s_Source;
}

}  // namespace Physics
