// A SOAP 1.1 request being written: the envelope with the standard
// namespace declarations and the caller's, then elements written as
// opening tag, text and closing tag without white space between them. Text
// is escaped byte by byte (space and every byte outside printable ASCII
// become character references), so an answer cannot be broken out of;
// wide text gets one reference per character outside ASCII.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace OnlineSvc {

struct SoapNamespace {
  const char* prefix;
  const char* uri;
};

class SoapMessage {
 public:
  const std::string& Text() const { return m_text; }
  bool Closed() const { return m_closed; }

  std::string m_text;
  bool m_closed = false;
};

SoapMessage* SoapMessageNew(const SoapNamespace* extra, int count);
void SoapMessageEnd(SoapMessage* message);
void SoapMessageFree(SoapMessage* message);

bool XmlWriteStartElement(SoapMessage* m, const char* prefix, const char* name);
bool XmlWriteEndElement(SoapMessage* m, const char* prefix, const char* name);
// Refused: a control character other than tab, line feed, carriage return.
bool XmlWriteTextElement(SoapMessage* m, const char* prefix, const char* name, const char* value);
// Wide text, each character outside ASCII as one reference to its code
// point; also refused: surrogate halves, 0xFFFE, 0xFFFF.
bool XmlWriteWideTextElement(SoapMessage* m, const char* prefix, const char* name, const char16_t* value);
bool XmlWriteIntElement(SoapMessage* m, const char* prefix, const char* name, int32_t value);
bool XmlWriteInt64Element(SoapMessage* m, const char* prefix, const char* name, int64_t value);
bool XmlWriteFloatElement(SoapMessage* m, const char* prefix, const char* name, double value);
bool XmlWriteHexElement(SoapMessage* m, const char* prefix, const char* name, const void* data, size_t length);
bool XmlWriteBase64Element(SoapMessage* m, const char* prefix, const char* name, const void* data, size_t length);
// Seconds since 1970 as UTC "YYYY-MM-DDThh:mm:ssZ".
bool XmlWriteDateTimeElement(SoapMessage* m, const char* prefix, const char* name, int64_t seconds);
// Big-endian magnitude as lower-case hexadecimal without leading zero bytes.
bool XmlWriteLargeIntElement(SoapMessage* m, const char* prefix, const char* name, const void* bigEndian,
                             size_t length);

}  // namespace OnlineSvc
