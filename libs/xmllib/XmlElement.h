// CKD_XmlElement: the one element implementation, reading either a chunk
// of the document's binary image or a libxml2 node, whichever it was built
// over.
#pragma once

#include <cstddef>
#include <cstdint>

#include "libs/xmllib/AbsXmlElement.h"

struct _xmlNode;
class CKD_AbsXmlDoc;

class CKD_XmlElement final : public CKD_AbsXmlElement {
 public:
  void Init(_xmlNode* node, CKD_AbsXmlDoc* doc, bool check) override;
  bool SetAttribute(const void* name, const void* value) override;
  const void* GetName(void* out = nullptr, uint32_t capacity = 0) override;
  bool HasAttribute(const void* name) override;
  const void* GetAttribute(const void* name, void* out = nullptr, uint32_t capacity = 0) override;
  const void* GetText(void* out = nullptr, uint32_t capacity = 0) override;
  const void* GetString(const void* unused = nullptr, void* out = nullptr, uint32_t capacity = 0) override;
  bool GetBool(bool def, bool* out = nullptr) override;
  int32_t GetInt(int32_t def, int32_t* out = nullptr) override;
  uint32_t GetUInt(uint32_t def, uint32_t* out = nullptr) override;
  int64_t GetInt64(int64_t def, int64_t* out = nullptr) override;
  float GetFloat(float def, float* out = nullptr) override;
  bool GetColour(uint32_t* out) override;
  const void* GetComment(void* out = nullptr, uint32_t capacity = 0) override;
  bool IsText() override;
  bool IsComment() override;
  uint32_t PrecomputeBinaryData(void* chunk, uint32_t capacity, uint32_t* written, bool fourByte) override;
  bool AddChild(CKD_AbsXmlElement* child) override;

  uint32_t GetNodeType() const;

 private:
  bool IsWide() const;
  const void* EmptyString() const;
  // A string of this element (tag, text or comment) in the document's form.
  const void* HandOut(const char16_t* binary, const unsigned char* utf8, void* out, uint32_t capacity,
                      bool tag);
  // The first child's text as narrow ASCII/Latin-1 into buf; false without child.
  bool ChildTextNarrow(char* buf, size_t cap);
};
