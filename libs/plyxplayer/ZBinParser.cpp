/*
 * Loads a movie into one owned buffer, checks its header and walks the main timeline once for
 * damage, then plays frames on request. Parse and GoToFrame are the two loops that run records:
 * both resolve a timeline through Timeline, fetch headers with ReadRecord and offer each record to
 * the readers in turn. Readers answer through m_bBroken and m_pJump, and learn from m_poCurrent
 * whose timeline is running. Both loops save and restore this state, so a call for another
 * timeline can be nested inside a running one.
 */
#include "libs/plyxplayer/ZBinParser.h"

#include <cstdlib>
#include <cstring>

#include "libs/plyxplayer/MwfFormat.h"
#include "libs/plyxplayer/ZCallbackInterface.h"
#include "libs/plyxplayer/ZCharacterMng.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZSpriteState.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZView.h"
#include "orv/FileSystem.h"
#include "orv/Memory.h"
#include "orv/Report.h"

namespace {

// Tags of the records the later readers of the player take (shapes,
// bitmaps, buttons, fonts, texts, actions, sounds): known, skipped by
// length until their readers exist, and not reported.
bool IsKnownTag(uint16_t tag) {
  switch (tag) {
    case kTagDefineShape: case kTagDefineShape2: case kTagDefineShape3: case kTagDefineBits:
    case kTagDefineButton: case kTagDefineButton2: case kTagDefineButtonSound: case kTagDefineFont:
    case kTagDefineFontInfo: case kTagDefineFont2: case kTagDefineText: case kTagDefineText2:
    case kTagDefineEditText: case kTagDoAction: case kTagDefineSound: case kTagStartSound:
    case kTagSoundStreamHead2:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The readers receive this while the parser is still being built, so their constructors may keep
// the pointer but must not call through it: members declared after them, such as m_pMainRead, are
// not yet set.
CKD_ZBinParser::CKD_ZBinParser(CKD_ZFlashFile* movie)
    : m_poMovie(movie), m_oDisplayList(this, movie), m_oControl(this, movie), m_oSprite(this, movie),
      m_oShape(this, movie),
      m_oAction(this, movie),
      m_oSound(this, movie),
      m_oText(this, movie),
      m_oButton(this, movie) {
  if (!movie) ORV::Report("CKD_ZParser::CKD_ZParser: Could not be assigned at a NULL file!");
}

CKD_ZBinParser::~CKD_ZBinParser() { Close(); }

float CKD_ZBinParser::GetFrameRate() const {
  const float rate = m_poMovie ? m_poMovie->GetFrameRate() : 0.0f;
  // A missing movie, a zero rate and a negative rate all give 30, so the result is always above
  // zero.
  return rate > 0.0f ? rate : 30.0f;
}

// An already open movie is closed before the new path is tried, so a failed Open leaves the parser
// with no movie at all.
bool CKD_ZBinParser::Open(const char* path) {
  if (m_pData) {
    ORV::Report("CKD_ZBinParser::Open: A Document is already opened");
    Close();
  }
  ORV::GFile* file = path ? ORV::fopen(path, "rb") : nullptr;
  if (!file) {
    ORV::Report("CKD_ZBinParser::Open: File not found: %s", path ? path : "(null)");
    return false;
  }
  const int64_t size = ORV::fsize(file);
  // The open fails here rather than reading a missing or partly filled
  // buffer.
  if (size <= 0 || size > 0x7fffffff) {
    ORV::Report("CKD_ZBinParser::Open: File not compliant with Plyx Parser!");
    ORV::fclose(file);
    return false;
  }
  m_pData = static_cast<uint8_t*>(ORV::GMemAlignedAlloc(static_cast<size_t>(size), 32));
  if (!m_pData) {
    ORV::Report("CKD_ZBinParser::Open: Unable to allocate the buffer for the file");
    ORV::fclose(file);
    return false;
  }
  // The cast loses nothing, because size is at most 0x7fffffff here.
  m_uSize = static_cast<uint32_t>(size);
  // The file is read as one element of m_uSize bytes, so the answer is 1 only for a complete read;
  // a short read gives 0.
  const unsigned read = ORV::fread(m_pData, m_uSize, 1, file);
  ORV::fclose(file);
  if (read != 1) {
    ORV::Report("CKD_ZBinParser::Open: Unable to read all the data");
    Close();
    return false;
  }
  return CheckHeader();
}

bool CKD_ZBinParser::OpenBytes(const void* data, uint32_t size) {
  if (m_pData) {
    ORV::Report("CKD_ZBinParser::Open: A Document is already opened");
    Close();
  }
  if (!data || size == 0) {
    ORV::Report("CKD_ZBinParser::Open: File not compliant with Plyx Parser!");
    return false;
  }
  m_pData = static_cast<uint8_t*>(ORV::GMemAlignedAlloc(size, 32));
  if (!m_pData) {
    ORV::Report("CKD_ZBinParser::Open: Unable to allocate the buffer for the file");
    return false;
  }
  std::memcpy(m_pData, data, size);
  m_uSize = size;
  return CheckHeader();
}

// Closes the parser when the header does not fit. Otherwise it passes the header's values to the
// movie and sets the main timeline to its start.
bool CKD_ZBinParser::CheckHeader() {
  // The size is compared first, so the later tests never index past the buffer.
  if (m_uSize < kMwfHeaderSize || m_pData[0] != 'P' || m_pData[1] != 'X' || m_pData[kMwfOffVersion] != kMwfVersion ||
      m_pData[kMwfOffZero] != 0) {
    ORV::Report("CKD_ZBinParser::Open: File not compliant with Plyx Parser!");
    Close();
    return false;
  }
  const float w = static_cast<float>(MwfI32(m_pData + kMwfOffStageW));
  const float h = static_cast<float>(MwfI32(m_pData + kMwfOffStageH));
  if (m_poMovie) {
    if (CKD_ZDisplayList* list = m_poMovie->GetDisplayList()) list->SetMovieSize(w, h);
    // The rate is fixed here; it is not read from the header.
    m_poMovie->SetFrameRate(30.0f);
    m_poMovie->SetFrameCount(MwfU16(m_pData + kMwfOffFrameCount));
    uint16_t values[6];
    // Each group of three is stored in reverse: header values 0, 1, 2 land in slots 2, 1, 0, and
    // values 3, 4, 5 in slots 5, 4, 3.
    for (int group = 0; group < 2; ++group)
      for (int i = 0; i < 3; ++i)
        values[group * 3 + 2 - i] = MwfU16(m_pData + kMwfOffValues + 2 * (group * 3 + i));
    m_poMovie->SetHeaderValues(values);
    if (CKD_ZCharacterMng* characters = m_poMovie->GetCharacterMng())
      characters->SetNFlashDefinedChars(MwfU16(m_pData + kMwfOffCharSlots));
  }
  m_uMainFrame = 0;
  m_bMainStopped = false;
  m_pMainFirst = m_pMainRead = m_pData + kMwfHeaderSize;
  // The main timeline's records must lead, one after another, to its end
  // record: a movie cut short or with a damaged record length is said so
  // now, not left to draw half a page without a word.
  m_bDamaged = false;
  const uint8_t* pos = m_pMainFirst;
  const uint8_t* const end = m_pData + m_uSize;
  SKD_ZTagRecord record;
  int kind;
  while ((kind = ReadRecord(pos, end, &record)) > 0) pos = record.body + record.length;
  // The walk stops with pos still at the offending record, which is why the report can give its
  // offset. A kind of 0 means either an end record or too few bytes for a tag, so the next branch
  // looks at the bytes to tell them apart.
  if (kind < 0) {
    m_bDamaged = true;
    ORV::Report("CKD_ZBinParser::Open: a record at byte %u runs past the end of the movie (cut short or damaged)",
                static_cast<unsigned>(pos - m_pData));
  } else if (end - pos < 2 || MwfU16(pos) != kTagEnd) {
    m_bDamaged = true;
    ORV::Report("CKD_ZBinParser::Open: the movie ends at byte %u without its end record (cut short)",
                static_cast<unsigned>(pos - m_pData));
  }
  // Damage does not fail the open; it is only recorded in m_bDamaged, and the records before it
  // can still play.
  return true;
}

// Sprite definitions point into this buffer, so no sprite timeline may be run on them afterwards.
// The frame counter, the stopped flag and m_bDamaged keep their old values until CheckHeader
// accepts another movie.
void CKD_ZBinParser::Close() {
  ORV::GMemAlignedFree(m_pData);
  m_pData = nullptr;
  m_uSize = 0;
  m_pMainRead = m_pMainFirst = nullptr;
  m_poCurrent = nullptr;
}

// Fills the record only when it answers 1.
int CKD_ZBinParser::ReadRecord(const uint8_t* pos, const uint8_t* end, SKD_ZTagRecord* record) {
  if (!pos || pos >= end || end - pos < 2) return 0;
  const uint16_t tag = MwfU16(pos);
  // The end record is known by its tag alone, so it needs no length field behind it.
  if (tag == kTagEnd) return 0;
  const size_t left = static_cast<size_t>(end - pos);
  if (left < kMwfRecordHeader) return -1;
  const uint32_t length = MwfU32(pos + 2);
  // Comparing with the bytes left, instead of adding the length to pos, cannot overflow for a huge
  // length. With 4 bytes left after the header, a length of 4 passes and 5 gives -1.
  if (length > left - kMwfRecordHeader) return -1;
  record->tag = tag;
  record->length = length;
  record->body = pos + kMwfRecordHeader;
  return 1;
}

// Lets Parse and GoToFrame treat both kinds of timeline alike: the first three members of
// STimeline point at the live fields, so writing through them moves the timeline itself.
bool CKD_ZBinParser::Timeline(SKD_ZSpriteState* t, STimeline* out) {
  if (!t) {
    out->readPosition = &m_pMainRead;
    out->frameCounter = &m_uMainFrame;
    out->stopped = &m_bMainStopped;
    out->first = m_pMainFirst;
    out->end = m_pData + m_uSize;
    return true;
  }
  const SKD_ZSpriteDefinition& d = t->definition;
  // A sprite timeline must lie inside this file's buffer.
  if (!d.firstRecord || d.firstRecord < m_pData || d.recordsEnd > m_pData + m_uSize || d.firstRecord > d.recordsEnd)
    return false;
  // A null position means the sprite has not run yet, so it starts at its first record.
  if (!t->readPosition) t->readPosition = d.firstRecord;
  out->readPosition = &t->readPosition;
  out->frameCounter = &t->frameCounter;
  out->stopped = &t->stopped;
  out->first = d.firstRecord;
  out->end = d.recordsEnd;
  return true;
}

void CKD_ZBinParser::SetFrameCounter(uint16_t counter) {
  if (m_poCurrent)
    m_poCurrent->frameCounter = counter;
  else
    m_uMainFrame = counter;
}

// m_bBroken concerns only the record being read, and the running loop reacts to it by moving the
// position to the end. m_bDamaged stays set until the next movie is opened.
void CKD_ZBinParser::MarkBroken(const char* why) {
  ORV::Report("CKD_ZBinParser::Parse: malformed record (%s), the timeline ends here", why);
  m_bBroken = true;
  m_bDamaged = true;
}

// Runs records up to and including the next ShowFrame. A stopped timeline answers its present
// counter and runs nothing.
int CKD_ZBinParser::Parse(SKD_ZSpriteState* timeline) {
  if (!m_pData) {
    ORV::Report("CKD_ZBinParser::Parse: No movie already opened");
    return -1;
  }
  STimeline t;
  if (!Timeline(timeline, &t)) return -1;
  SKD_ZSpriteState* const previous = m_poCurrent;
  const bool previousBroken = m_bBroken;
  const uint8_t* const previousJump = m_pJump;
  m_poCurrent = timeline;
  int result;
  SKD_ZTagRecord record;
  if (*t.stopped) {
    result = *t.frameCounter;
  } else {
    // The first header is read outside the loop to tell a timeline already at its end, which
    // answers -1, from one that reaches it during this call. Records left after the last ShowFrame
    // therefore still run and answer the counter; the next call gives -1.
    int kind = ReadRecord(*t.readPosition, t.end, &record);
    if (kind < 0) {
      ORV::Report("CKD_ZBinParser::Parse: a record runs past the end of its timeline");
      *t.readPosition = t.end;
      m_bDamaged = true;
    }
    if (kind <= 0) {
      result = -1;
    } else {
      for (;;) {
        if (kind == 0) break;
        if (kind < 0) {
          ORV::Report("CKD_ZBinParser::Parse: a record runs past the end of its timeline");
          *t.readPosition = t.end;
          m_bDamaged = true;
          break;
        }
        // Both are cleared for each record, so what a reader sets affects only the record it was
        // given.
        m_bBroken = false;
        m_pJump = nullptr;
        // The first reader that answers true takes the record, and the rest are not asked.
        CKD_ZBinBaseParserObj* const readers[] = {&m_oDisplayList, &m_oControl, &m_oSprite, &m_oShape,
                                                  &m_oAction,      &m_oSound,   &m_oText,   &m_oButton};
        bool taken = false;
        for (CKD_ZBinBaseParserObj* reader : readers)
          if ((taken = reader->ReadTag(&record))) break;
        if (!taken && !IsKnownTag(record.tag))
          ORV::Report("CKD_ZBinParser::Parse: Not available parsing code! (tag %u)", unsigned{record.tag});
        // With the position at the end of the timeline, the next Parse finds no record and answers
        // -1.
        if (m_bBroken) {
          *t.readPosition = t.end;
          break;
        }
        *t.readPosition = m_pJump ? m_pJump : record.body + record.length;
        // ShowFrame closes a frame, so the placements before it belong to the frame it shows.
        if (record.tag == kTagShowFrame) break;
        kind = ReadRecord(*t.readPosition, t.end, &record);
      }
      const uint8_t* next = *t.readPosition;
      // Raised along with the last frame, as soon as the end record is next, not on the later call
      // that answers -1. It must come before m_poCurrent is restored, so that the label counts as
      // one of the main timeline.
      if (!timeline && next < t.end && t.end - next >= 2 && MwfU16(next) == kTagEnd) OnFrameLabel("FRM_LAST_FRAME");
      result = *t.frameCounter;
    }
  }
  m_poCurrent = previous;
  m_bBroken = previousBroken;
  m_pJump = previousJump;
  return result;
}

// Leaves the timeline just before the wanted frame and running, even if it was stopped. If the
// counter already equals the wanted frame, no record is replayed.
void CKD_ZBinParser::GoToFrame(unsigned frame, SKD_ZSpriteState* timeline) {
  if (!m_pData) return;
  STimeline t;
  if (!Timeline(timeline, &t)) return;
  const uint8_t previousSeeking = m_bSeeking;
  SKD_ZSpriteState* const previous = m_poCurrent;
  const bool previousBroken = m_bBroken;
  const uint8_t* const previousJump = m_pJump;
  m_bSeeking = 1;
  m_poCurrent = timeline;
  unsigned n = *t.frameCounter;
  // Records only run forward, so an earlier frame means clearing what was placed and starting
  // over. With the main timeline at 7 and frame 3 wanted, the counter returns to 0, frames 1 and 2
  // are replayed, and the next Parse runs frame 3.
  if (frame < n) {
    if (timeline) {
      CKD_ZDisplayList* list = m_poMovie ? m_poMovie->GetDisplayList() : nullptr;
      CKD_ZPlacedObj* owner = list ? timeline->owner[list->UpdateBuffer()] : nullptr;
      if (owner) owner->RemoveChildren();
      timeline->Restart();
    } else {
      if (m_poMovie && m_poMovie->GetDisplayList()) m_poMovie->GetDisplayList()->ClearUpdateTree();
      m_pMainRead = m_pMainFirst;
      m_uMainFrame = 0;
    }
    n = 0;
  }
  *t.stopped = false;
  // Records run until the frame before the wanted one has been shown, so
  // that the next Parse runs the wanted frame.
  SKD_ZTagRecord record;
  // The test for frame above 0 keeps frame - 1 from wrapping round. The loop ends as soon as a
  // ShowFrame sets the counter to frame - 1.
  while (frame != n && frame > 0 && *t.frameCounter != frame - 1) {
    const int kind = ReadRecord(*t.readPosition, t.end, &record);
    if (kind <= 0) {
      if (kind < 0) *t.readPosition = t.end;
      ORV::Report("CKD_ZBinParser::GoToFrame: Unable to found the frame required!");
      break;
    }
    m_bBroken = false;
    m_pJump = nullptr;
    // Only definitions and placements while seeking: actions, labels,
    // background colours and export names are passed over, and sound
    // starts stay silent.
    CKD_ZBinBaseParserObj* const seekReaders[] = {&m_oDisplayList, &m_oSprite, &m_oShape,
                                                  &m_oSound,       &m_oText,   &m_oButton};
    for (CKD_ZBinBaseParserObj* reader : seekReaders)
      if (reader->ReadTag(&record)) break;
    if (m_bBroken) {
      *t.readPosition = t.end;
      break;
    }
    *t.readPosition = record.body + record.length;
  }
  m_poCurrent = previous;
  m_bSeeking = previousSeeking;
  m_bBroken = previousBroken;
  m_pJump = previousJump;
  // A seek nested in another leaves registration to the outermost one.
  if (!m_bSeeking) RegisterAfterSeek();
}

namespace {
// Parents are initialised before their children. The sibling is fetched before Init, so the walk
// does not depend on the object's links afterwards.
void RegisterTree(CKD_ZPlacedObj* o) {
  while (o) {
    CKD_ZPlacedObj* next = o->GetNextSibling();
    if (!o->IsInitialised()) o->Init();
    RegisterTree(o->GetFirstChild());
    o = next;
  }
}
}  // namespace

void CKD_ZBinParser::RegisterAfterSeek() {
  if (!m_poMovie || !m_poMovie->GetDisplayList()) return;
  // The whole update tree is walked, not just the timeline that was moved; IsInitialised keeps
  // objects registered earlier from being done twice.
  RegisterTree(m_poMovie->GetDisplayList()->GetUpdateRoot());
}

// Scans from the first record without running anything, and answers -1 if the label is not found
// before the end or a record that does not fit.
int CKD_ZBinParser::FindLabel(const char* name, SKD_ZSpriteState* timeline) {
  if (!m_pData || !name) return -1;
  STimeline t;
  if (!Timeline(timeline, &t)) return -1;
  uint32_t lastShown = 0;
  SKD_ZTagRecord record;
  for (const uint8_t* pos = t.first; ReadRecord(pos, t.end, &record) > 0; pos = record.body + record.length) {
    if (record.tag == kTagShowFrame && record.length >= 4) {
      lastShown = MwfU32(record.body);
    } else if (record.tag == kTagFrameLabel) {
      CMwfCursor cursor(record.body, record.length);
      cursor.U16();
      const char* label = cursor.String();
      // A label stands before the ShowFrame of its own frame, hence the + 1: after ShowFrame 4 it
      // names frame 5, and before any ShowFrame it names frame 1.
      if (cursor.Ok() && ZEqualNoCase(label, name)) return static_cast<int>(lastShown + 1);
    }
  }
  return -1;
}

// An unknown label leaves the timeline where it is.
void CKD_ZBinParser::GoToLabel(const char* name, SKD_ZSpriteState* timeline) {
  const int frame = FindLabel(name, timeline);
  if (frame != -1) GoToFrame(static_cast<unsigned>(frame), timeline);
}

void CKD_ZBinParser::Rewind() {
  if (m_poMovie && m_poMovie->GetDisplayList()) m_poMovie->GetDisplayList()->ClearUpdateTree();
  m_uMainFrame = 0;
  m_bMainStopped = false;
  m_pMainRead = m_pMainFirst;
  m_poCurrent = nullptr;
}

void CKD_ZBinParser::OnFrameLabel(const char* name) {
  if (!name) return;
  CKD_ZView* view = m_poMovie ? m_poMovie->GetView() : nullptr;
  // These labels act on the player and are still passed on below. FRM_MOVIE_END only sets m_pJump,
  // which Parse follows once the reader has returned.
  if (ZEqualNoCase(name, "FRM_NAV_DIS")) {
    if (m_poMovie) m_poMovie->SetNavigationEnabled(false);
  } else if (ZStartsWithNoCase(name, "FRM_NAV_EN")) {
    // The prefix is 10 characters long, so rest is what follows it. FRM_NAV_EN3 takes effect only
    // if the view's navigation index is 3; with no number, or no view, navigation is simply
    // enabled.
    const char* rest = name + 10;
    if (*rest && view) {
      if (std::atoi(rest) == view->GetNavigationIndex() && m_poMovie) {
        m_poMovie->SetNavigationEnabled(true);
        m_poMovie->QueueStopMainTimeline();
      }
    } else if (m_poMovie) {
      m_poMovie->SetNavigationEnabled(true);
    }
  } else if (ZEqualNoCase(name, "FRM_MOVIE_END") && !m_poCurrent) {
    // The closing frame: the file's last 16 bytes, when the file has them
    // beyond its header.
    if (m_uSize >= kMwfHeaderSize + kMwfClosingFrameSize) m_pJump = m_pData + m_uSize - kMwfClosingFrameSize;
  }
  // A sprite's labels go up through its instance and the instances above
  // it to the first widget that handles them; the view hears the rest.
  if (m_poCurrent && m_poMovie && m_poMovie->GetDisplayList()) {
    for (CKD_ZPlacedObj* o = m_poCurrent->owner[m_poMovie->GetDisplayList()->UpdateBuffer()]; o; o = o->GetParent()) {
      IKD_ZInterfaceA* widget = o->GetCallbackInterface();
      if (!widget) continue;
      // The widget is asked before its direct children, and the first to answer true ends the
      // search, so neither outer instances nor the view hear the label.
      if (widget->OnFrameLabel(name)) return;
      if (const ZInterfaceList* children = widget->GetChildrenA())
        for (unsigned i = 0; i < children->size(); ++i)
          if ((*children)[i] && (*children)[i]->OnFrameLabel(name)) return;
    }
  }
  if (view) view->OnFrameLabel(name);
}
