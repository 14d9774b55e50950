/*
 * Writes a SOAP request into one growing string. SoapMessageNew leaves the envelope and body open,
 * the element writers append to it, and SoapMessageEnd closes both and sets a flag that makes
 * later writes fail. The typed writers first turn their value into text and then share
 * SoapWriteRaw, which checks the names and appends the element. Nothing tracks nesting, so each
 * start element needs a matching end element from the caller.
 */
#include "gamelib/onlineservices/http/SoapMessage.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "gamelib/onlineservices/util/OlsBase64.h"

namespace OnlineSvc {
namespace {

// SOAP-ENV has to stay in this table: the envelope and body tags use that prefix.
const SoapNamespace kSoapStandardNs[] = {
    {"SOAP-ENV", "http://schemas.xmlsoap.org/soap/envelope/"},
    {"SOAP-ENC", "http://schemas.xmlsoap.org/soap/encoding/"},
    {"xsi", "http://www.w3.org/2001/XMLSchema-instance"},
    {"xsd", "http://www.w3.org/2001/XMLSchema"},
};

// Prefixes and names are ours, never outside text; still, only name
// characters pass.
bool SoapIsName(const char* s) {
  if (!s || !*s) return false;
  for (; *s; ++s) {
    const unsigned char c = static_cast<unsigned char>(*s);
    // A colon is refused too: the prefix is passed apart from the name, and SoapTag puts the colon
    // in.
    if (!(std::isalnum(c) || c == '_' || c == '-' || c == '.')) return false;
  }
  return true;
}

void SoapTag(std::string& out, const char* prefix, const char* name, bool closing) {
  out += closing ? "</" : "<";
  if (prefix && *prefix) {
    out += prefix;
    out += ':';
  }
  out += name;
  out += '>';
}

void SoapEscapeByte(std::string& out, unsigned char c) {
  switch (c) {
    case '&': out += "&amp;"; return;
    case '\'': out += "&apos;"; return;
    case '"': out += "&quot;"; return;
    case '<': out += "&lt;"; return;
    case '>': out += "&gt;"; return;
    case ' ': out += "&#x20;"; return;
    default: break;
  }
  if (c < 0x20 || c > 0x7F) {
    // Holds the longest case: a byte such as 0xE9 gives "&#xe9;", six characters and the end zero.
    char ref[8];
    std::snprintf(ref, sizeof(ref), "&#x%02x;", c);
    out += ref;
  } else {
    out += static_cast<char>(c);
  }
}

// Appends the text as it stands, so callers must pass text that is already escaped or needs no
// escaping.
bool SoapWriteRaw(SoapMessage* m, const char* prefix, const char* name, const std::string& text) {
  if (!m || m->m_closed || !SoapIsName(name) || (prefix && *prefix && !SoapIsName(prefix))) return false;
  try {
    SoapTag(m->m_text, prefix, name, false);
    m->m_text += text;
    SoapTag(m->m_text, prefix, name, true);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

SoapMessage* SoapMessageNew(const SoapNamespace* extra, int count) {
  auto* m = new (std::nothrow) SoapMessage;
  if (!m) return nullptr;
  m->m_text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope";
  auto declare = [m](const SoapNamespace& ns) {
    m->m_text += " xmlns:";
    m->m_text += ns.prefix;
    m->m_text += "=\"";
    m->m_text += ns.uri;
    m->m_text += '"';
  };
  for (const SoapNamespace& ns : kSoapStandardNs) declare(ns);
  for (int i = 0; i < count && extra; ++i) {
    // The address goes between quotes unescaped, so a character that would end the attribute or
    // start markup is refused and the half-built message dropped.
    if (!SoapIsName(extra[i].prefix) || !extra[i].uri || std::strpbrk(extra[i].uri, "\"<>&")) {
      delete m;
      return nullptr;
    }
    declare(extra[i]);
  }
  m->m_text += "><SOAP-ENV:Body>";
  return m;
}

void SoapMessageEnd(SoapMessage* m) {
  // A second call does nothing, so the closing tags are written once.
  if (!m || m->m_closed) return;
  m->m_text += "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
  m->m_closed = true;
}

void SoapMessageFree(SoapMessage* m) { delete m; }

bool XmlWriteStartElement(SoapMessage* m, const char* prefix, const char* name) {
  if (!m || m->m_closed || !SoapIsName(name) || (prefix && *prefix && !SoapIsName(prefix))) return false;
  SoapTag(m->m_text, prefix, name, false);
  return true;
}

bool XmlWriteEndElement(SoapMessage* m, const char* prefix, const char* name) {
  if (!m || m->m_closed || !SoapIsName(name) || (prefix && *prefix && !SoapIsName(prefix))) return false;
  SoapTag(m->m_text, prefix, name, true);
  return true;
}

bool XmlWriteTextElement(SoapMessage* m, const char* prefix, const char* name, const char* value) {
  if (!value) return false;
  std::string text;
  for (const char* p = value; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    // XML 1.0 does not allow these characters even as references. The text is built apart, so a
    // refusal leaves the message unchanged.
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
    SoapEscapeByte(text, c);
  }
  return SoapWriteRaw(m, prefix, name, text);
}

bool XmlWriteWideTextElement(SoapMessage* m, const char* prefix, const char* name, const char16_t* value) {
  if (!value) return false;
  std::string text;
  for (const char16_t* p = value; *p; ++p) {
    const uint32_t c = *p;
    // Each unit is taken as a whole character, so one above 0xFFFF, which needs two surrogates,
    // cannot be written.
    if ((c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF) return false;
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
    // One reference per character: a reference per UTF-8 byte would read
    // back as that many Latin-1 characters on any XML reader.
    if (c < 0x80) {
      SoapEscapeByte(text, static_cast<unsigned char>(c));
    } else {
      char ref[12];
      // For example 0x20AC becomes "&#x20ac;".
      std::snprintf(ref, sizeof(ref), "&#x%02x;", static_cast<unsigned>(c));
      text += ref;
    }
  }
  return SoapWriteRaw(m, prefix, name, text);
}

bool XmlWriteIntElement(SoapMessage* m, const char* prefix, const char* name, int32_t value) {
  return SoapWriteRaw(m, prefix, name, std::to_string(value));
}

bool XmlWriteInt64Element(SoapMessage* m, const char* prefix, const char* name, int64_t value) {
  return SoapWriteRaw(m, prefix, name, std::to_string(value));
}

bool XmlWriteFloatElement(SoapMessage* m, const char* prefix, const char* name, double value) {
  char buf[64];
  // Six decimals, rounded: 0.1234567 is written as 0.123457.
  std::snprintf(buf, sizeof(buf), "%f", value);
  return SoapWriteRaw(m, prefix, name, buf);
}

bool XmlWriteHexElement(SoapMessage* m, const char* prefix, const char* name, const void* data, size_t length) {
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  const auto* b = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < length; ++i) {
    text += kHex[b[i] >> 4];
    text += kHex[b[i] & 15];
  }
  return SoapWriteRaw(m, prefix, name, text);
}

bool XmlWriteBase64Element(SoapMessage* m, const char* prefix, const char* name, const void* data,
                           size_t length) {
  return SoapWriteRaw(m, prefix, name, Base64Encode(data, length, 0));
}

bool XmlWriteDateTimeElement(SoapMessage* m, const char* prefix, const char* name, int64_t seconds) {
  // Civil date from days since 1970 (proleptic Gregorian).
  int64_t days = seconds / 86400;
  int64_t rem = seconds % 86400;
  // Division rounds toward zero, so a time before 1970 borrows a day: -1 gives day -1 and 86399
  // seconds, which is 1969-12-31T23:59:59Z.
  if (rem < 0) rem += 86400, --days;
  // Counts the days from 1 March of year 0 instead, so that a leap day is the last day of its
  // year.
  days += 719468;
  // An era is 400 years or 146097 days; the adjustment rounds down for negative days.
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t doe = days - era * 146097;
  // Year within the era, with the leap days taken out. Example: 951782400 seconds is day 11016,
  // shifted 730484, so era 4, doe 146096 and yoe 399.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Month counted from March as 0. The example goes on with doy 365, mp 11 and d 29.
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t mo = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the next calendar year: 399 + 1600 + 1 gives 2000-02-29.
  const int64_t y = yoe + era * 400 + (mo <= 2 ? 1 : 0);
  char buf[64];
  std::snprintf(buf, sizeof(buf), "%d-%02d-%02dT%02d:%02d:%02dZ", static_cast<int>(y), static_cast<int>(mo),
                static_cast<int>(d), static_cast<int>(rem / 3600), static_cast<int>(rem / 60 % 60),
                static_cast<int>(rem % 60));
  return SoapWriteRaw(m, prefix, name, buf);
}

bool XmlWriteLargeIntElement(SoapMessage* m, const char* prefix, const char* name, const void* bigEndian,
                             size_t length) {
  const auto* b = static_cast<const uint8_t*>(bigEndian);
  // Drops whole zero bytes, not single digits: 00 00 01 2C is written as "012c". A value of zero
  // gives an empty element.
  size_t skip = 0;
  while (skip < length && b[skip] == 0) ++skip;
  return XmlWriteHexElement(m, prefix, name, b + skip, length - skip);
}

}  // namespace OnlineSvc
