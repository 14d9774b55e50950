// The game's XML object model: one process-wide manager opens documents,
// documents own a tree of elements, elements answer typed getters.
//
// At run time every document is filled from its binary cache (the file of
// the same name whose last three characters are "bml"), so no XML text is
// parsed while the game runs. The same tree can also be built from XML text
// through libxml2 (tools, and the manager's parse mode); the element API is
// the same either way.
//
// Reading a data file:
//   CKD_AbsXmlDoc* doc = CKD_XmlMng::Instance().Open("Data\\Terrains.xml", true);
//   if (CKD_AbsXmlMng::Instance().Load(doc, true)) { walk doc->m_poRoot ... }
//   CKD_XmlMng::Instance().Close(doc);
//
// Strings handed to and returned by elements are UTF-16 (char16_t) in wide
// documents and narrow Latin-1 text in narrow documents; the untyped
// virtual getters take and answer `const void*` in the document's form, the
// W/A helpers are typed views of the same calls. Returned pointers stay
// valid until the document is closed, except results in the document's
// scratch buffer, which the next getter on any element of that document
// overwrites.
//
// This header gathers the object model's classes, one per header:
// CKD_AbsXmlMng/CKD_XmlMng (manager), CKD_AbsXmlDoc/CKD_XmlDoc (documents),
// CKD_AbsXmlElement/CKD_XmlElement (elements), CKD_XmlList,
// CKD_XmlElemPrealloc, CKD_XmlChunkHeader and the child-value helpers.
#pragma once

#include "libs/xmllib/AbsXmlDoc.h"
#include "libs/xmllib/AbsXmlElement.h"
#include "libs/xmllib/AbsXmlList.h"
#include "libs/xmllib/AbsXmlMng.h"
#include "libs/xmllib/XmlChildValues.h"
#include "libs/xmllib/XmlChunkHeader.h"
#include "libs/xmllib/XmlConstants.h"
#include "libs/xmllib/XmlDoc.h"
#include "libs/xmllib/XmlElemPrealloc.h"
#include "libs/xmllib/XmlElement.h"
#include "libs/xmllib/XmlList.h"
#include "libs/xmllib/XmlMng.h"
