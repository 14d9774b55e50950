// Reads XML files straight into plain records described by static tables.
//
// Each record type is described once (size, alignment, members with their
// attribute name, value type, offset and default); ReadXML fills a tree of
// such records from a document, attribute by attribute, with arrays, nested
// and linked records, enumerations, hashed identifiers and unit
// conversions. All records of one read lie in one block that a counting
// pass sizes exactly; the block begins with the root record and is freed
// with CKD_XmlMetadata::Free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CKD_AbsXmlElement;

// Value types of members.
enum EKD_XmlMetaValue : int32_t {
  XMV_INT = 0,       // signed 32-bit, decimal
  XMV_FLOAT = 1,     // 32-bit float
  XMV_BOOL = 2,      // byte: 1 for "true" (any case), else 0
  XMV_CHAR = 3,      // byte: low byte of the first character
  XMV_SHORT = 4,     // signed 16-bit in 2 bytes, elements 4 bytes apart
  XMV_BYTE = 5,      // 8-bit integer
  XMV_STRING = 6,    // narrow text: pointer to a copy, or a fixed field of length bytes
  XMV_WSTRING = 7,   // UTF-16 text: pointer to a copy, or a fixed field of length units
  XMV_NESTED = 8,    // nested record(s)
  XMV_ENUM = 9,      // value of the matching table name, 0xBAADF00D when none
  XMV_ID = 10,       // "0x..." hexadecimal, else the name hash
  XMV_TIME = 11,     // "h:m:s", "m:s" or "s" as float seconds
  XMV_RAW4 = 12,     // not converted
  XMV_VECTOR3 = 13,  // "x,y,z" floats
  XMV_COLOUR = 14,   // "R,G,B,A" as an ARGB word (missing A gives 0)
  XMV_SPEED = 15,    // km/h to m/s
  XMV_ANGLE = 16,    // degrees to radians
  XMV_RAW8 = 17,     // not converted, 8 bytes
};

struct SKD_XmlMetaEnum {
  const char* m_szName;
  int32_t m_iValue;
};

struct SKD_XmlMetaType;

struct SKD_XmlMetaMember {
  // Attribute name; for nested records the child element name, or null to
  // read the nested record from the same element.
  const char* m_szName;
  int32_t m_eType;  // EKD_XmlMetaValue
  int32_t m_iOffset;
  // The nested type (value type 8) or the pointed type of a pointer member.
  const SKD_XmlMetaType* m_pNested;
  // Greater than 0: the member is a pointer to an array whose element
  // count (32-bit) lies at this offset of the same record.
  int32_t m_iCountOffset;
  const SKD_XmlMetaEnum* m_pEnum;
  int32_t m_iEnumCount;
  int32_t m_iLength;  // elements of a fixed string; 1 otherwise
  uint8_t m_bLink;    // the value identifies its record for links
  // The member holds a pointer: to storage allocated for it, or (for a
  // pointed type with a link member) to another record found by link.
  uint8_t m_bPointer;
  const char16_t* m_szDefault;  // used when the attribute is absent; may be null
};

struct SKD_XmlMetaType {
  int32_t m_iSize;
  uint32_t m_uAlign;
  const SKD_XmlMetaMember* m_pMembers;
  int32_t m_iMemberCount;
  const char* m_szName;
  const SKD_XmlMetaType* m_pBase;        // members read after this type's own
  const char* m_szSelector;              // only in the root type of a set of variants
  int32_t m_iSelectorValue;              // the value that selects this variant
  const SKD_XmlMetaType* m_pNextVariant;
};

class CKD_XmlMetadata {
 public:
  CKD_XmlMetadata();

  // Reads the document of `path` (from its binary cache) into a new record
  // tree of `type`; null when the document cannot be loaded.
  void* ReadXML(const char* path, const SKD_XmlMetaType* type);
  // Reads from an element of an already loaded document.
  void* ReadFromElement(CKD_AbsXmlElement* root, const SKD_XmlMetaType* type);
  // From the arena while one is active or while counting, else a zeroed
  // block of its own; null for size 0.
  void* Allocate(size_t size, size_t alignment);

  // Frees a tree returned by ReadXML / ReadFromElement.
  static void Free(void* root);
  // The name an identifier hash was read from, or null.
  static const char* FindIdName(uint32_t hash);
  // The engine's case-insensitive name hash (identifier values).
  static uint32_t NameHash(const char* name);

  uint8_t m_bCounting = 0;
  uint8_t m_bTwoPass = 1;

 private:
  struct Link {
    const SKD_XmlMetaType* type;
    uint64_t value;
    void* record;
  };
  struct Pending {
    const SKD_XmlMetaType* type;
    uint64_t value;
    void** address;
  };

  void* ReadElement(CKD_AbsXmlElement* element, unsigned char* record, bool haveRecord,
                    const SKD_XmlMetaType* type);
  void Convert(CKD_AbsXmlElement* element, const SKD_XmlMetaMember& member, const char16_t* text,
               unsigned char* address, unsigned char* record);
  void ConvertItem(const SKD_XmlMetaMember& member, const char16_t* item, size_t length, unsigned char* dst);
  uint64_t LinkKey(const SKD_XmlMetaMember& member, const char16_t* text);
  void ResolveLinks();

  uintptr_t m_uCursor = 0;
  unsigned char* m_pArena = nullptr;
  size_t m_uArenaSize = 0;
  size_t m_uMaxAlign = 32;
  std::vector<Link> m_oLinks;
  std::vector<Pending> m_oPending;
};
