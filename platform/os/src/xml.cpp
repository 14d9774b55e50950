#include "pl/xml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <cstring>
#include <mutex>

namespace pl {

namespace {

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Folds runs of white space to one space and trims both ends; false when
// nothing but white space is left.
bool FoldText(const char* raw, std::string* out) {
  out->clear();
  bool pendingSpace = false;
  for (const char* p = raw; *p; ++p) {
    if (IsXmlSpace(*p)) {
      pendingSpace = !out->empty();
      continue;
    }
    if (pendingSpace) out->push_back(' ');
    pendingSpace = false;
    out->push_back(*p);
  }
  return !out->empty();
}

void Convert(const xmlNode* node, XmlElement* out) {
  out->name = reinterpret_cast<const char*>(node->name);
  for (const xmlAttr* a = node->properties; a; a = a->next) {
    xmlChar* value = xmlNodeListGetString(node->doc, a->children, 1);
    out->attributes.emplace_back(reinterpret_cast<const char*>(a->name),
                                 value ? reinterpret_cast<const char*>(value) : "");
    if (value) xmlFree(value);
  }
  // Comments and processing instructions are not children here, as the
  // older readers skipped them; the first child counted for the text is the
  // first element or non-blank text.
  bool first = true;
  for (const xmlNode* c = node->children; c; c = c->next) {
    if (c->type == XML_ELEMENT_NODE) {
      out->children.emplace_back();
      Convert(c, &out->children.back());
      first = false;
    } else if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content) {
      std::string folded;
      if (!FoldText(reinterpret_cast<const char*>(c->content), &folded)) continue;
      if (first) {
        out->hasText = true;
        out->text = std::move(folded);
      }
      first = false;
    }
  }
}

}  // namespace

const char* XmlElement::Attribute(const char* attributeName) const {
  if (!attributeName) return nullptr;
  for (const auto& a : attributes)
    if (a.first == attributeName) return a.second.c_str();
  return nullptr;
}

bool ParseXml(const char* text, size_t size, XmlElement* root, std::string* error) {
  *root = XmlElement();
  auto fail = [&](const char* message) {
    if (error) *error = message;
    return false;
  };
  if (!text || size > static_cast<size_t>(INT_MAX)) return fail("no text");
  // The parser would take a zero byte for the end of the text.
  if (std::memchr(text, 0, size)) return fail("a zero byte in the text");
  static std::once_flag s_oInit;
  std::call_once(s_oInit, [] { xmlInitParser(); });
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt) return fail("out of memory");
  // No entity substitution beyond the predefined ones, no DTD, no network;
  // the parser's messages go to the caller, not to stderr.
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  xmlDocPtr doc = xmlCtxtReadMemory(ctxt, text, static_cast<int>(size), nullptr, nullptr, options);
  bool ok = doc != nullptr;
  if (!ok) {
    const xmlError* e = xmlCtxtGetLastError(ctxt);
    std::string message = e && e->message ? e->message : "malformed XML";
    while (!message.empty() && message.back() == '\n') message.pop_back();
    if (error) *error = message;
  } else {
    const xmlNode* top = xmlDocGetRootElement(doc);
    if (top) {
      Convert(top, root);
    } else {
      ok = fail("no root element");
    }
  }
  if (doc) xmlFreeDoc(doc);
  xmlFreeParserCtxt(ctxt);
  return ok;
}

}  // namespace pl
