// The manager over libxml2: parsing and saving XML text with file access
// routed through the XML file hooks, and documents built over parsed trees.
#include "libs/xmllib/XmlMng.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "libs/xmllib/AbsXmlDoc.h"
#include "libs/xmllib/XmlConstants.h"
#include "libs/xmllib/XmlDoc.h"
#include "libs/xmllib/XmlElement.h"
#include "libs/xmllib/XmlFileIo.h"
#include "libs/xmllib/XmlReport.h"
#include "libs/xmllib/XmlStrings.h"
#include "orv/Memory.h"

using namespace XmlLib;

namespace {

using pl::ScopedLock;

// ---- libxml2's file access, routed through the XML file hooks

int MatchAny(const char* name) {
  // URLs stay with libxml2 (which the parse options keep off the network).
  return name && !strstr(name, "://");
}
void* OpenRead(const char* name) { return FileHooks().open(name, "rb"); }
void* OpenWrite(const char* name) { return FileHooks().open(name, "wb"); }
int ReadCb(void* ctx, char* buffer, int len) {
  if (len <= 0) return 0;
  return static_cast<int>(FileHooks().read(buffer, 1, static_cast<size_t>(len), ctx));
}
int WriteCb(void* ctx, const char* buffer, int len) {
  if (len <= 0) return 0;
  size_t n = FileHooks().write(buffer, 1, static_cast<size_t>(len), ctx);
  // A short write is reported as -1, which makes libxml2 fail the save instead of carrying on with
  // a cut file.
  return n == static_cast<size_t>(len) ? len : -1;
}
int CloseCb(void* ctx) { return FileHooks().close(ctx); }

// ---- errors

void ErrorHandler(void*, const char* format, ...) {
  char text[260];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // The text goes in as an argument, since a percent sign in it would otherwise be taken as a
  // format.
  Report("Xml Error!", "%s", text);
}

// An empty function is needed because a null handler makes libxml2 go back to its default, which
// prints to stderr.
void SilentHandler(void*, const char*, ...) {}

// While an operation runs without error reports, libxml2's messages go nowhere.
class ErrorScope {
 public:
  explicit ErrorScope(bool report) : m_active(!report) {
    if (!m_active) return;
    m_old = xmlGenericError;
    m_oldCtx = xmlGenericErrorContext;
    xmlSetGenericErrorFunc(nullptr, SilentHandler);
  }
  // Runs on each way out of the operation, so early returns restore the saved handler and context
  // too.
  ~ErrorScope() {
    if (m_active) xmlSetGenericErrorFunc(m_oldCtx, m_old);
  }
  ErrorScope(const ErrorScope&) = delete;
  ErrorScope& operator=(const ErrorScope&) = delete;

 private:
  bool m_active;
  xmlGenericErrorFunc m_old = nullptr;
  void* m_oldCtx = nullptr;
};

// Entity references point into the document's entity declarations; their
// subtrees are not the element's own and are never walked.
bool Descends(xmlNodePtr n) { return n->type != XML_ENTITY_REF_NODE; }

// Counts a node and its subtree, with an entity reference as one. Comments are included even where
// Build leaves them out, so the result is an upper bound for the pool.
uint32_t CountNodes(xmlNodePtr n) {
  uint32_t count = 1;
  if (Descends(n))
    for (xmlNodePtr c = n->children; c; c = c->next) count += CountNodes(c);
  return count;
}

}  // namespace

// ---------------------------------------------------------------- manager

CKD_XmlMng& CKD_XmlMng::Instance() {
  static CKD_XmlMng s_manager;
  return s_manager;
}

CKD_XmlMng::CKD_XmlMng() {
  xmlInitParser();
  // Blank text between elements is dropped on parsing; saved text is indented.
  xmlKeepBlanksDefault(0);
  // The plain calls set the values of the current thread; the xmlThrDef calls set those that
  // threads new to libxml2 start with.
  xmlThrDefKeepBlanksDefaultValue(0);
  xmlIndentTreeOutput = 1;
  xmlThrDefIndentTreeOutput(1);
  xmlSetGenericErrorFunc(nullptr, ErrorHandler);
  xmlThrDefSetGenericErrorFunc(nullptr, ErrorHandler);
  // libxml2 tries the latest registered callbacks first, so these must follow xmlInitParser, which
  // registers the defaults; names with "://" fall through to those.
  xmlRegisterInputCallbacks(MatchAny, OpenRead, ReadCb, CloseCb);
  xmlRegisterOutputCallbacks(MatchAny, OpenWrite, WriteCb, CloseCb);
}

// xmlCleanupParser frees the library's global state, so no libxml2 call may follow this.
CKD_XmlMng::~CKD_XmlMng() { xmlCleanupParser(); }

CKD_AbsXmlDoc* CKD_XmlMng::Open(const char* path, bool wide) {
  ScopedLock lock(m_oLock);
  auto* doc = ORV::GMemNew<CKD_XmlDoc>(ORV::gmem, __FILE__, __LINE__, __func__, path, wide, nullptr);
  if (doc) doc->SetMode(kXmlDocRead);
  return doc;
}

CKD_AbsXmlDoc* CKD_XmlMng::Create(const char* path, const char* rootName, bool wide) {
  ScopedLock lock(m_oLock);
  std::string root;
  if (rootName && *rootName) {
    root = Latin1ToUtf8(rootName);
  } else {
    // Without a root name the document's file stem names the root.
    const char* start = path ? path : "";
    // For "data/v1.2/cars.xml" start ends at "cars.xml" and the root becomes "cars"; the dot is
    // searched only after the last separator. An empty stem, as in ".xml", becomes "root".
    for (const char* q = start; *q; ++q)
      if (*q == '/' || *q == '\\') start = q + 1;
    const char* dot = strrchr(start, '.');
    root = Latin1ToUtf8(std::string(start, dot ? dot : start + strlen(start)).c_str());
    if (root.empty()) root = "root";
  }
  xmlDocPtr x = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
  if (!x) return nullptr;
  xmlNodePtr node = xmlNewDocNode(x, nullptr, reinterpret_cast<const xmlChar*>(root.c_str()), nullptr);
  if (!node) {
    xmlFreeDoc(x);
    return nullptr;
  }
  // From here xmlFreeDoc(x) releases the node as well, so the failure path below needs just one
  // call.
  xmlDocSetRootElement(x, node);
  auto* doc = ORV::GMemNew<CKD_XmlDoc>(ORV::gmem, __FILE__, __LINE__, __func__, path, wide, x);
  if (!doc) {
    xmlFreeDoc(x);
    return nullptr;
  }
  doc->SetMode(kXmlDocWrite);
  return doc;
}

bool CKD_XmlMng::SaveXml(CKD_AbsXmlDoc* doc, bool reportErrors) {
  if (!doc || !doc->m_poWrDoc) return false;
  ErrorScope errors(reportErrors);
  // The result is a byte count, or -1 on failure. The last argument of 1 turns on the indentation
  // set up in the constructor.
  return xmlSaveFormatFile(doc->m_szPath, doc->m_poWrDoc, 1) >= 0;
}

bool CKD_XmlMng::ParseXml(CKD_AbsXmlDoc* doc, bool reportErrors) {
  if (!doc) return false;
  ErrorScope errors(reportErrors);
  xmlDocPtr x = xmlReadFile(doc->m_szPath, nullptr, XML_PARSE_NOBLANKS | XML_PARSE_NONET);
  if (!x) return false;
  auto* d = dynamic_cast<CKD_XmlDoc*>(doc);
  if (!d || !d->BuildFromParsedDocument(x)) {
    // The build can fail before or after the document adopts x. Once m_poWrDoc is x the document
    // holds it, and freeing it here would leave that pointer dangling.
    if (doc->m_poWrDoc != x) xmlFreeDoc(x);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- documents over libxml2

void CKD_XmlDoc::SetWrappedDocument(_xmlDoc* doc) {
  if (m_poWrDoc) Report("CKD_XmlDoc::SetWrappedDocument", "wrapped document already set!");
  m_poWrDoc = doc;
  if (doc) m_poRoot = NewElement(xmlDocGetRootElement(doc), true);
}

bool CKD_XmlDoc::BuildFromParsedDocument(_xmlDoc* parsed) {
  xmlNodePtr rootNode = xmlDocGetRootElement(parsed);
  // Checked before anything is dropped, so a parsed tree without a root leaves the document's
  // present content in place.
  if (!rootNode) return false;
  ForgetBinaryData();
  // The old elements refer to nodes of the old libxml2 tree, so they are dropped before
  // xmlFreeDoc.
  ResetTree();
  if (m_poWrDoc) {
    xmlFreeDoc(m_poWrDoc);
    // Cleared so that SetWrappedDocument does not report a document as already set.
    m_poWrDoc = nullptr;
  }
  m_oPool.PreallocXmlElement(CountNodes(rootNode));
  SetWrappedDocument(parsed);
  if (!m_poRoot) return false;
  // Depth first; libxml2 bounds the nesting depth of what it parses.
  struct Builder {
    CKD_XmlDoc* doc;
    bool Build(CKD_AbsXmlElement* parent, xmlNodePtr node) {
      if (!Descends(node)) return true;
      for (xmlNodePtr c = node->children; c; c = c->next) {
        // A skipped comment stays in the libxml2 tree, so SaveXml still writes it.
        if (c->type == XML_COMMENT_NODE && !doc->m_bKeepComments) continue;
        CKD_XmlElement* e = doc->NewElement(c, true);
        if (!e || !Build(e, c)) return false;
        parent->LinkChild(e);
      }
      return true;
    }
  } builder{this};
  return builder.Build(m_poRoot, rootNode);
}

CKD_AbsXmlElement* CKD_XmlDoc::CreateElement(const void* name) {
  if (!m_poWrDoc) return nullptr;
  // The character width of the name follows the document's IsWide(); libxml2 itself takes UTF-8.
  std::string n = TextToUtf8(name, IsWide());
  // The new node is tied to the document but has no place in its tree until it is linked.
  xmlNodePtr node = xmlNewDocNode(m_poWrDoc, nullptr, reinterpret_cast<const xmlChar*>(n.c_str()), nullptr);
  return node ? NewElement(node, true) : nullptr;
}

CKD_AbsXmlElement* CKD_XmlDoc::CreateText(const void* text, bool quoted) {
  if (!m_poWrDoc) return nullptr;
  std::string t = TextToUtf8(text, IsWide());
  // The quotes become part of the stored text.
  if (quoted) t = "\"" + t + "\"";
  xmlNodePtr node = xmlNewDocText(m_poWrDoc, reinterpret_cast<const xmlChar*>(t.c_str()));
  return node ? NewElement(node, true) : nullptr;
}

CKD_AbsXmlElement* CKD_XmlDoc::CreateComment(const void* text) {
  if (!m_poWrDoc) return nullptr;
  std::string t = TextToUtf8(text, IsWide());
  xmlNodePtr node = xmlNewDocComment(m_poWrDoc, reinterpret_cast<const xmlChar*>(t.c_str()));
  return node ? NewElement(node, true) : nullptr;
}
