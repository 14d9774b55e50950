/*
 * Reads the player's options document into one process-wide state: fade and standby times, pad
 * layouts, pad dialogs, pad messages and the dialog models. A load starts by resetting that state,
 * then ReadOptions hands each known section to its loader, and a failed section resets everything
 * again, so callers get either a full read or the defaults. Once the dialog models are stored,
 * each model's movie file is opened and walked twice, first to find which characters its named
 * objects use, then to take size, font and default text from the matching edit text definitions.
 * The getters hand out pointers into the state, which last only until the next reset or load.
 */
#include "libs/plyxplayer/ZPlayerCfg.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "libs/plyxplayer/MwfFormat.h"
#include "libs/plyxplayer/ZBinBaseParserObj.h"
#include "libs/plyxplayer/ZBinParser.h"
#include "libs/plyxplayer/ZOptionsXml.h"
#include "libs/plyxplayer/ZPadDialogMng.h"
#include "libs/plyxplayer/ZPadLayoutMng.h"
#include "libs/plyxplayer/ZPadMessageMng.h"
#include "libs/plyxplayer/ZStrings.h"
#include "orv/Report.h"

namespace {

// The defaults sit in the initialisers, so a freshly built state is the reset state. A null
// manager pointer means that its section has not been read, and LoadPadConnectionData relies on
// that to notice repeats.
struct SZPlayerCfgState {
  float fadeIn = CKD_ZPlayerCfg::kDefaultFadeIn;
  float fadeOut = CKD_ZPlayerCfg::kDefaultFadeOut;
  float standby = CKD_ZPlayerCfg::kDefaultStandby;
  std::vector<SKD_ZDialogModel> dialogs;
  std::unique_ptr<CKD_ZPadLayoutMng> layouts;
  std::unique_ptr<CKD_ZPadDialogMng> padDialogs;
  std::unique_ptr<CKD_ZPadMessageMng> messages;
};

// Built on first use, so it does not depend on the order in which static objects of other files
// are constructed.
SZPlayerCfgState& CfgState() {
  static SZPlayerCfgState state;
  return state;
}

// Instance names in dialog movies may carry the "o_" and "t_" prefixes of
// the authoring conventions; the options name the objects without them.
const char* ZCfgStripPrefixes(const char* name) {
  // The order matters: "o_t_Title" loses both prefixes and gives "Title", while "t_o_Title" loses
  // only the first and gives "o_Title". The result points into the name passed in.
  if (ZStartsWithNoCase(name, "o_")) name += 2;
  if (ZStartsWithNoCase(name, "t_")) name += 2;
  return name;
}

// The file part of a path without its extension, for comparisons.
void ZCfgBaseName(const char* path, const char** start, size_t* length) {
  // Both slash kinds count as separators. For "Menu\\Box.swf" the start lands on "Box.swf" and the
  // length is 3.
  const char* s = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/') s = p + 1;
  // Searched from the file part on, so a dot in a folder name is not taken for the extension.
  const char* dot = std::strrchr(s, '.');
  *start = s;
  *length = dot ? static_cast<size_t>(dot - s) : std::strlen(s);
}

struct SZCfgWalk {
  SKD_ZDialogModel* model;
  bool sawTextField = false;
};

// First pass: matches named placements against the names the options give and notes the character
// each one places. Sprites are entered from the main timeline only, so a sprite definition met
// inside another is skipped. If a name is placed more than once, the last placement read decides
// the character.
void ZCfgPlacements(SZCfgWalk& walk, const uint8_t* pos, const uint8_t* end, bool mainTimeline) {
  SKD_ZTagRecord record;
  while (CKD_ZBinParser::ReadRecord(pos, end, &record) == 1) {
    // Moved on before the record is looked at, so every continue below already stands at the next
    // record.
    pos = record.body + record.length;
    if (record.tag == kTagDefineSprite && mainTimeline && record.length >= 4) {
      // The sprite's nested records begin after four bytes of its own data, hence the length check
      // above.
      ZCfgPlacements(walk, record.body + 4, record.body + record.length, false);
      continue;
    }
    if (record.tag != kTagPlaceObject2) continue;
    // The optional parts follow each other without offsets, so each one flagged as present must be
    // read or skipped in this order, or the name would be read from the wrong place.
    CMwfCursor c(record.body, record.length);
    const uint8_t flags = c.U8();
    c.U16();  // depth
    // A placement that brings no character leaves 0 here, an id the second pass skips.
    const uint16_t id = (flags & kPlaceCharacter) ? c.U16() : 0;
    const uint8_t* skip;
    if (flags & kPlaceMatrix) c.Take(kMwfMatrixSize, &skip);
    if (flags & kPlaceColor) c.Take(kMwfColorTransformSize, &skip);
    if (flags & kPlaceRatio) c.U16();
    const char* name = (flags & kPlaceName) ? c.String() : nullptr;
    // Checked once after all the reads; a record cut short is dropped whole.
    if (!c.Ok() || !name || !name[0]) continue;
    SKD_ZDialogModel& m = *walk.model;
    const char* bare = ZCfgStripPrefixes(name);
    // An empty name in the options means the dialog has no such object, so it must not be
    // compared.
    if (m.mainText[0] && ZEqualNoCase(bare, m.mainText)) m.mainField.character = id;
    if (m.subTitle[0] && ZEqualNoCase(bare, m.subTitle)) m.subTitleField.character = id;
    if (m.title[0] && ZEqualNoCase(bare, m.title)) m.titleField.character = id;
    // An empty prefix would match every name. Placements are counted, not distinct buttons, so the
    // same name placed twice adds two.
    if (m.buttonPrefix[0] && ZStartsWithNoCase(bare, m.buttonPrefix)) ++m.placedButtons;
  }
}

// Second pass: fills the fields whose character ids the first pass found, so it must run after it.
// It looks at top-level records only and does not enter sprites.
void ZCfgEditTexts(SZCfgWalk& walk, const uint8_t* pos, const uint8_t* end) {
  SKD_ZTagRecord record;
  while (CKD_ZBinParser::ReadRecord(pos, end, &record) == 1) {
    pos = record.body + record.length;
    if (record.tag != kTagDefineEditText) continue;
    CMwfCursor c(record.body, record.length);
    const uint16_t id = c.U16();
    const int32_t x0 = static_cast<int32_t>(c.U32()), y0 = static_cast<int32_t>(c.U32());
    const int32_t x1 = static_cast<int32_t>(c.U32()), y1 = static_cast<int32_t>(c.U32());
    const uint16_t flags = c.U16();
    const char* font = nullptr;
    // The flagged parts are read even where their values are dropped, since the cursor has to
    // reach the initial text at the end of the record.
    if (flags & 0x0100) {
      font = c.String();
      c.U16();
    }
    if (flags & 0x0400) c.U32();
    if (flags & 0x0200) c.U16();
    if (flags & 0x0020) {
      c.U8();
      for (int i = 0; i < 4; ++i) c.U16();
    }
    c.String();  // the variable name
    const char* initial = (flags & 0x8000) ? c.String() : nullptr;
    if (!c.Ok() || id == 0) continue;
    SKD_ZDialogModel& m = *walk.model;
    // All three fields are tried without stopping at a match, because one character may serve
    // several of them.
    for (SKD_ZDialogField* field : {&m.mainField, &m.titleField, &m.subTitleField}) {
      if (field->character != id) continue;
      walk.sawTextField = true;
      // Subtracted in 64 bits, as the difference of two 32-bit coordinates can overflow. With x0 =
      // -40 and x1 = 2000 the width is 2040.
      field->width = static_cast<float>(static_cast<int64_t>(x1) - x0);
      field->height = static_cast<float>(static_cast<int64_t>(y1) - y0);
      // The strict comparison leaves room for the terminator. A text that does not fit is reported
      // and the field keeps the default text it had; nothing is cut short.
      if (initial && std::strlen(initial) < sizeof field->defaultText)
        std::memcpy(field->defaultText, initial, std::strlen(initial) + 1);
      else if (initial)
        ORV::Report("CKD_ZPlayerCfg::ProcessDialogData: String too long!");
      if (font && std::strlen(font) < sizeof field->font) std::memcpy(field->font, font, std::strlen(font) + 1);
    }
  }
}

}  // namespace

// Assigning a fresh state also destroys the managers and dialog models, so pointers taken from the
// getters before this call must not be used after it.
void CKD_ZPlayerCfg::Reset() {
  SZPlayerCfgState& s = CfgState();
  s = SZPlayerCfgState();
}

int CKD_ZPlayerCfg::GetDialogCount() { return static_cast<int>(CfgState().dialogs.size()); }

const SKD_ZDialogModel* CKD_ZPlayerCfg::GetDialog(int index) {
  const auto& dialogs = CfgState().dialogs;
  return index >= 0 && index < static_cast<int>(dialogs.size()) ? &dialogs[static_cast<size_t>(index)] : nullptr;
}

// Folder, extension and letter case are ignored, so "Menu\\Box.swf" finds a model named "box.mwf".
// The first match wins, and -1 means none or a null argument.
int CKD_ZPlayerCfg::FindDialog(const char* movieFile) {
  if (!movieFile) return -1;
  const char* want;
  size_t wantLength;
  ZCfgBaseName(movieFile, &want, &wantLength);
  const auto& dialogs = CfgState().dialogs;
  for (size_t i = 0; i < dialogs.size(); ++i) {
    const char* have;
    size_t haveLength;
    ZCfgBaseName(dialogs[i].name, &have, &haveLength);
    if (haveLength == wantLength && ZEqualNoCaseN(have, want, wantLength)) return static_cast<int>(i);
  }
  return -1;
}

float CKD_ZPlayerCfg::GetFadeInTime() { return CfgState().fadeIn; }
float CKD_ZPlayerCfg::GetFadeOutTime() { return CfgState().fadeOut; }
float CKD_ZPlayerCfg::GetStandbyTime() { return CfgState().standby; }
// The three managers are null until a load has read their section, and again after a reset.
const CKD_ZPadLayoutMng* CKD_ZPlayerCfg::GetPadLayouts() { return CfgState().layouts.get(); }
const CKD_ZPadDialogMng* CKD_ZPlayerCfg::GetPadDialogs() { return CfgState().padDialogs.get(); }
const CKD_ZPadMessageMng* CKD_ZPlayerCfg::GetPadMessages() { return CfgState().messages.get(); }

// Returns false with the defaults in place when the document cannot be read. On success the open
// document passes to ReadOptions, which closes it.
bool CKD_ZPlayerCfg::LoadOptions(const char* fileName) {
  Reset();
  CKD_AbsXmlDoc* doc = fileName ? CKD_XmlMng::Instance().Open(fileName, false) : nullptr;
  if (!doc || !CKD_AbsXmlMng::Instance().Load(doc, true) || !doc->m_poRoot) {
    ORV::Report("CKD_ZPlayerCfg::LoadOptions: Unable to read %s", fileName ? fileName : "(null)");
    if (doc) CKD_XmlMng::Instance().Close(doc);
    return false;
  }
  return ReadOptions(doc);
}

// Same path as LoadOptions, but the content comes from the caller's memory; the file name only
// serves to obtain a document object.
bool CKD_ZPlayerCfg::LoadOptionsImage(const void* data, size_t size) {
  Reset();
  auto* doc = static_cast<CKD_XmlDoc*>(CKD_XmlMng::Instance().Open("Data\\ZOptions.xml", false));
  if (!doc || !data || !doc->LoadBinaryImage(data, size) || !doc->m_poRoot) {
    ORV::Report("CKD_ZPlayerCfg::LoadOptions: Unable to read the options");
    if (doc) CKD_XmlMng::Instance().Close(doc);
    return false;
  }
  return ReadOptions(doc);
}

// Closes the document on every outcome. A wrong root name is reported but does not stop the read,
// and sections with unknown names are passed over.
bool CKD_ZPlayerCfg::ReadOptions(CKD_AbsXmlDoc* doc) {
  CKD_AbsXmlElement* root = doc->m_poRoot;
  if (std::strcmp(ZOptionsXml::Name(root), "PlyxConfig") != 0)
    ORV::Report("CKD_ZPlayerCfg::LoadOptions: Are you sure that the root tag is a PlyxConfig tag?");
  // Sections are visited from the last to the first. A failed section
  // stops the read and stays a failure: a later "PageAnimation" element
  // carries nothing and does not turn it into success.
  bool result = true;
  const std::vector<CKD_AbsXmlElement*> children = ZOptionsXml::Children(root);
  for (size_t i = children.size(); result && i-- > 0;) {
    CKD_AbsXmlElement* e = children[i];
    const char* name = ZOptionsXml::Name(e);
    if (std::strcmp(name, "Dialog") == 0)
      result = LoadDialogData(e);
    else if (std::strcmp(name, "DisconnectedPad") == 0)
      result = LoadPadConnectionData(e);
    else if (std::strcmp(name, "Mouse") == 0)
      result = LoadMouse(e);
  }
  CKD_XmlMng::Instance().Close(doc);
  // Sections read before the failing one have already written to the state, so they are dropped
  // here as well.
  if (!result) Reset();
  return result;
}

// Writes straight into the state as it goes and leaves undoing a partial read to ReadOptions.
// Children are taken from last to first, so of two equal tags the one earlier in the file takes
// effect.
bool CKD_ZPlayerCfg::LoadMouse(CKD_AbsXmlElement* element) {
  SZPlayerCfgState& s = CfgState();
  const std::vector<CKD_AbsXmlElement*> children = ZOptionsXml::Children(element);
  for (size_t i = children.size(); i-- > 0;) {
    const char* name = ZOptionsXml::Name(children[i]);
    float* target = std::strcmp(name, "FadeIn") == 0    ? &s.fadeIn
                    : std::strcmp(name, "FadeOut") == 0 ? &s.fadeOut
                    : std::strcmp(name, "Standby") == 0 ? &s.standby
                                                        : nullptr;
    if (!target) {
      ORV::Report("CKD_ZPlayerCfg::LoadOptions: Tag not recognized inside PlyxConfig.xml");
      return false;
    }
    float seconds;
    // Zero is accepted; a missing, unreadable or negative time fails the section.
    if (ZOptionsXml::Float(children[i], "Time", &seconds) != ZOptionsXml::kOk || seconds < 0.0f) {
      ORV::Report("CKD_ZPlayerCfg::LoadOptions: Cannot find field!");
      return false;
    }
    *target = seconds;
  }
  return true;
}

bool CKD_ZPlayerCfg::LoadPadConnectionData(CKD_AbsXmlElement* element) {
  SZPlayerCfgState& s = CfgState();
  const std::vector<CKD_AbsXmlElement*> children = ZOptionsXml::Children(element);
  for (size_t i = children.size(); i-- > 0;) {
    CKD_AbsXmlElement* e = children[i];
    const char* name = ZOptionsXml::Name(e);
    if (std::strcmp(name, "Layouts") == 0) {
      // As the walk runs backwards, the last such block in the file is kept and earlier ones are
      // reported and skipped. The same holds across several DisconnectedPad sections.
      if (s.layouts) {
        ORV::Report("CKD_ZPlayerCfg::LoadPadConnectionData: Layout information already readed");
        continue;
      }
      auto layouts = std::make_unique<CKD_ZPadLayoutMng>();
      if (!layouts->Read(e)) return false;
      if (layouts->Count() == 0) {
        ORV::Report("CKD_ZPlayerCfg::LoadPadConnectionData: <Layouts> tag with not layouts defined!");
        return false;
      }
      // Stored only after a full read that gave at least one layout, so a failed read leaves the
      // pointer null.
      s.layouts = std::move(layouts);
    } else if (std::strcmp(name, "Dialogs") == 0) {
      if (s.padDialogs) {
        ORV::Report("CKD_ZPlayerCfg::LoadPadConnectionData: Dialog information already readed");
        continue;
      }
      if (!LoadPadDialogs(e)) return false;
    } else if (std::strcmp(name, "Messages") == 0) {
      if (s.messages) {
        ORV::Report("CKD_ZPlayerCfg::LoadPadConnectionData: Pad Messages information already readed");
        continue;
      }
      auto messages = std::make_unique<CKD_ZPadMessageMng>();
      if (!messages->Read(e)) return false;
      if (messages->Count() == 0) {
        ORV::Report("CKD_ZPlayerCfg::LoadPadConnectionData: <Messages> tag with not dialog defined!");
        return false;
      }
      s.messages = std::move(messages);
    } else {
      ORV::Report("CKD_ZPlayerCfg::LoadPadConnectionData: Tag not recognized!");
      return false;
    }
  }
  return true;
}

bool CKD_ZPlayerCfg::LoadPadDialogs(CKD_AbsXmlElement* element) {
  auto dialogs = std::make_unique<CKD_ZPadDialogMng>();
  if (!dialogs->Read(element)) return false;
  if (dialogs->Count() == 0) {
    ORV::Report("CKD_ZPlayerCfg::LoadPadDialogs: <Dialogs> tag with not dialog defined!");
    return false;
  }
  CfgState().padDialogs = std::move(dialogs);
  return true;
}

// Collects the models in a local list, in file order, which is also the order of the indexes
// GetDialog takes. The state is touched only when every model was read and there is at least one.
bool CKD_ZPlayerCfg::LoadDialogData(CKD_AbsXmlElement* element) {
  using namespace ZOptionsXml;
  std::vector<SKD_ZDialogModel> models;
  for (CKD_AbsXmlElement* e : Children(element)) {
    if (std::strcmp(Name(e), "Model") != 0) continue;
    // Extra models are not a failure: the ones read so far are kept and the rest ignored.
    if (models.size() >= static_cast<size_t>(kMaxDialogModels)) {
      ORV::Report("CKD_ZPlayerCfg::LoadDialogData: Too much dialog, please increse the defined number");
      break;
    }
    SKD_ZDialogModel m;
    // These tables point into the model of this turn, so they have to be built anew for each one.
    const struct {
      const char* attribute;
      char* out;
      size_t capacity;
    } texts[] = {{"Name", m.name, sizeof m.name},
                 {"StartLabel", m.startLabel, sizeof m.startLabel},
                 {"MainText", m.mainText, sizeof m.mainText},
                 {"Title", m.title, sizeof m.title},
                 {"SubTitle", m.subTitle, sizeof m.subTitle},
                 {"ButtonPrefix", m.buttonPrefix, sizeof m.buttonPrefix}};
    const struct {
      const char* attribute;
      int32_t* out;
    } numbers[] = {{"NButtons", &m.buttons}, {"ExitAnimation", &m.exitAnimation}, {"Attrib", &m.attrib}};
    for (const auto& t : texts) {
      const eRead r = Text(e, t.attribute, t.out, t.capacity);
      if (r == kOk) continue;
      ORV::Report("CKD_ZPlayerCfg::LoadDialogData: %s (%s)", r == kTooLong ? "String too long!" : "Cannot find field!",
                  t.attribute);
      return false;
    }
    for (const auto& n : numbers) {
      if (Int(e, n.attribute, n.out) == kOk) continue;
      ORV::Report("CKD_ZPlayerCfg::LoadDialogData: Cannot find field! (%s)", n.attribute);
      return false;
    }
    models.push_back(m);
  }
  if (models.empty()) return false;
  CfgState().dialogs = std::move(models);
  // Needs the models in their final place, since it fills them through the state. Its problems are
  // only reported, so a dialog whose movie cannot be read still stays in the list.
  ProcessDialogData();
  return true;
}

void CKD_ZPlayerCfg::ProcessDialogData() {
  for (SKD_ZDialogModel& model : CfgState().dialogs) {
    const char* dot = std::strrchr(model.name, '.');
    const char* slash = std::strrchr(model.name, '\\');
    // A last dot before the last backslash belongs to a folder, as in "Menu.v2\\Box", so the name
    // has no extension to replace.
    if (!dot || (slash && dot < slash)) {
      ORV::Report("CKD_ZPlayerCfg::ProcessDialogData: Dialog name without extension? (%s)", model.name);
      continue;
    }
    char file[sizeof model.name + 4];
    // The precision keeps the name up to and including the dot: for "Box.swf" it is 4, giving
    // "Box." and then "Box.mwf". The four extra bytes in the buffer cover even a full-length name
    // that ends in its dot.
    std::snprintf(file, sizeof file, "%.*smwf", static_cast<int>(dot + 1 - model.name), model.name);
    CKD_ZBinParser reader(nullptr);
    if (!reader.Open(file) || !ProcessMWFDialogData(&model, reader.GetData(), reader.GetSize()))
      ORV::Report("CKD_ZPlayerCfg::ProcessDialogData: Unable to read the dialog movie? (%s)", file);
  }
}

bool CKD_ZPlayerCfg::ProcessMWFDialogData(SKD_ZDialogModel* model, const uint8_t* data, uint32_t size) {
  // The size is tested before the first bytes are read, and it also keeps the walks below from
  // starting past the end.
  if (!model || !data || size < kMwfHeaderSize || data[0] != 'P' || data[1] != 'X') return false;
  // Cleared first so that results of an earlier run on the same model do not mix with this one,
  // above all the button count, which only grows.
  model->mainField = model->titleField = model->subTitleField = SKD_ZDialogField();
  model->placedButtons = 0;
  SZCfgWalk walk{model};
  ZCfgPlacements(walk, data + kMwfHeaderSize, data + size, true);
  ZCfgEditTexts(walk, data + kMwfHeaderSize, data + size);
  // Missing buttons or text fields are reported but still count as success; only data that is not
  // such a movie makes the call fail.
  if (model->buttonPrefix[0] && model->placedButtons == 0)
    ORV::Report("CKD_ZPlayerCfg::ProcessDialogData: Cannot find buttons! (%s)", model->name);
  if (!walk.sawTextField)
    ORV::Report("CKD_ZPlayerCfg::ProcessDialogData: Cannot read valid data from TextEdit fields! (%s)", model->name);
  return true;
}
