// Child-value helpers for wide documents: find the first child whose name
// equals `name` (case-sensitive) and read its text as a string, float, int,
// bool ("true" in any case) or "x, y, z" vector; answer that child, or null
// with the output untouched.
#pragma once

class CKD_AbsXmlElement;

CKD_AbsXmlElement* XmlReadChildString(const char* name, char* out, CKD_AbsXmlElement* parent);
CKD_AbsXmlElement* XmlReadChildFloat(const char* name, float* out, CKD_AbsXmlElement* parent);
CKD_AbsXmlElement* XmlReadChildInt(const char* name, int* out, CKD_AbsXmlElement* parent);
CKD_AbsXmlElement* XmlReadChildBool(const char* name, bool* out, CKD_AbsXmlElement* parent);
CKD_AbsXmlElement* XmlReadChildVector3(const char* name, float* out3, CKD_AbsXmlElement* parent);
