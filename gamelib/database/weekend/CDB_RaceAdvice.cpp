/*
 * Saves and loads one queued advice, field by field in a fixed order.
 */
#include "gamelib/database/weekend/CDB_RaceAdvice.h"

void CDB_RaceAdvice::Serialize(uint16_t id) {
  SerializeGReal(&m_fTime);
  SerializeGInt32(&m_iSession);
  SerializeObj(&m_oTitle, id);
  SerializeObj(&m_oDescription, id);
  SerializeObj(&m_oCategoryText, id);
  SerializeGInt32(&m_iRead);
  SerializeGInt32(&m_iShowMode);
}
