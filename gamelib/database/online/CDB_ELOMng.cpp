/*
 * Loads the skill rating parameters into a lazily created singleton. GetInstance builds the object
 * with its defaults and runs LoadConfig once, which overwrites just the values the file names.
 */
#include "gamelib/database/online/CDB_ELOMng.h"

#include <cstring>

#include "gamelib/database/master/DBArray.h"
#include "gamelib/database/master/DBReaders.h"
#include "libs/xmllib/XmlFile.h"

CDB_ELOMng::CDB_ELOMng() {
  for (float& f : m_afNorm) f = 1.0f;
}

CDB_ELOMng::~CDB_ELOMng() { DB::DeleteArray(m_poTable); }

namespace {
CDB_ELOMng* s_instance = nullptr;
}

void CDB_ELOMng::DestroyInstance() { DB::Delete(s_instance); }

CDB_ELOMng* CDB_ELOMng::GetInstance() {
  if (!s_instance) {
    s_instance = DB::New<CDB_ELOMng>();
    // The result is not checked: without the file the instance stays in use with its defaults, and
    // later calls do not retry.
    if (s_instance) s_instance->LoadConfig("Data\\DB_ELOConfig.xml");
  }
  return s_instance;
}

bool CDB_ELOMng::LoadConfig(const char* path) {
  CKD_AbsXmlDoc* doc = DB::OpenDocument(path);
  if (!doc) return false;
  for (CKD_AbsXmlElement* c = DB::FirstElement(DB::RootOf(doc)); c; c = DB::NextElement(c)) {
    if (DB::ReadUInt(&m_uMinScore, c, u"minscore") || DB::ReadUInt(&m_uRaceToken, c, u"racetok") ||
        DB::ReadUInt(&m_uFactorStep, c, u"kdelta") || DB::ReadUInt(&m_uMaxFactor, c, u"maxk") ||
        DB::ReadUInt(&m_uMinFactor, c, u"mink") || DB::ReadBool(&m_bSkillOnWin, c, u"skillonwin"))
      continue;
    // Entry i belongs to races of i + 2 players, so the names run from "norm2" for entry 0 to
    // "norm12" for entry 10.
    for (uint32_t i = 0; i < kNormCount; ++i) {
      char16_t name[8] = u"norm";
      unsigned players = i + 2;
      if (players >= 10) {
        name[4] = u'1', name[5] = static_cast<char16_t>(u'0' + players - 10);
      } else {
        name[4] = static_cast<char16_t>(u'0' + players);
      }
      if (DB::ReadFloat(&m_afNorm[i], c, name)) break;
    }
  }
  DB::CloseDocument(doc);
  // A repeated load keeps the table it already has.
  if (!m_poTable) {
    m_poTable = DB::NewArray<SWorkEntry>(kTableSize);
    if (m_poTable) std::memset(m_poTable, 0, sizeof(SWorkEntry) * kTableSize);
  }
  return true;
}
