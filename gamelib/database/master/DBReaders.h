// The typed child readers every database reader uses. A record reader
// walks the element children of its record's element and offers each one
// to its readers in turn: a reader whose expected name equals the child's
// (ASCII case-insensitive) reads it and answers true; for any other name it
// leaves its output untouched and answers false. Malformed values never
// fail loudly: a missing attribute or a text that is no number reads as 0,
// an unknown word stores nothing (and the reader answers false).
#pragma once

#include <cstddef>
#include <cstdint>

#include "gamelib/database/master/DBTypes.h"

class CKD_AbsXmlElement;
class CKD_AbsXmlDoc;
class CDB_TextEntry;
class CDB_Date;
class CDB_Weekday;

// Colour in the memory order alpha, red, green, blue.
struct SDB_Colour {
  uint8_t a, r, g, b;
};
struct SDB_Vector {
  float x, y, z;
};

namespace DB {

// Element children only (text and comment nodes are skipped).
CKD_AbsXmlElement* FirstElement(CKD_AbsXmlElement* parent);
CKD_AbsXmlElement* NextElement(CKD_AbsXmlElement* element);
bool NameIs(CKD_AbsXmlElement* element, const char16_t* name);
// The first child's text, null when the element has no child.
const char16_t* FirstChildText(CKD_AbsXmlElement* element);
// The same narrowed to Latin-1 into out; false when there is no child.
bool FirstChildTextNarrow(CKD_AbsXmlElement* element, char* out, size_t capacity);
// An attribute's value; "" when absent.
const char16_t* AttributeOrEmpty(CKD_AbsXmlElement* element, const char16_t* name);
int32_t AttributeInt(CKD_AbsXmlElement* element, const char16_t* name);
float AttributeFloat(CKD_AbsXmlElement* element, const char16_t* name);

bool ReadFloat(float* out, CKD_AbsXmlElement* e, const char16_t* name);
bool ReadInt(int32_t* out, CKD_AbsXmlElement* e, const char16_t* name);
bool ReadByte(uint8_t* out, CKD_AbsXmlElement* e, const char16_t* name);
bool ReadUInt(uint32_t* out, CKD_AbsXmlElement* e, const char16_t* name);
// "yes"/"true" give true, "no"/"false" false; any other word stores nothing.
bool ReadBool(bool* out, CKD_AbsXmlElement* e, const char16_t* name);
bool ReadEnum(int32_t* out, CKD_AbsXmlElement* e, const char16_t* name, const SDB_EnumWords& words);
bool ReadColour(SDB_Colour* out, CKD_AbsXmlElement* e, const char16_t* name);
bool ReadVector(SDB_Vector* out, CKD_AbsXmlElement* e, const char16_t* name);
bool ReadText(CDB_TextEntry* out, CKD_AbsXmlElement* e, const char16_t* name);
bool ReadDate(CDB_Date* out, CKD_AbsXmlElement* e, const char16_t* name);
bool ReadWeekday(CDB_Weekday* out, CKD_AbsXmlElement* e, const char16_t* name);
// Needs at most one child: the lap-time text, in seconds.
bool ReadLapTime(float* out, CKD_AbsXmlElement* e, const char16_t* name);
// The first child's text as a new narrow string (at most 255 characters)
// owned by the caller's record; the string it held before is freed.
bool ReadString(char** out, CKD_AbsXmlElement* e, const char16_t* name);
void FreeString(char*& text);
// Replaces *out by a copy of source (null source: null); false when memory
// is short (then *out is unchanged).
bool CopyString(char** out, const char* source);

// "mm:ss.hh" with any separator of ":'\",.-;" into seconds (see the .cpp).
float LapTimeFromText(const char* text);

// Opens and loads a data file through the XML wrapper; null when it cannot
// be read. Close with CloseDocument.
CKD_AbsXmlDoc* OpenDocument(const char* path);
void CloseDocument(CKD_AbsXmlDoc* doc);
CKD_AbsXmlElement* RootOf(CKD_AbsXmlDoc* doc);

}  // namespace DB
