/*
 * Adds, clears or wholly replaces the bits of an entry's flag word, logging the bits passed in,
 * not the resulting flags.
 */
#include "gamelib/race/CNetRemoteObject.h"

#include "gamelib/race/NetRaceLog.h"

void CNetRemoteObject::AddFlags(uint32_t bits) {
  NetRaceLog("CNetRemoteObject::AddFlags(%u)", bits);
  m_uFlags |= bits;
}

void CNetRemoteObject::ResetFlags(uint32_t bits) {
  NetRaceLog("CNetRemoteObject::ResetFlags(%u)", bits);
  m_uFlags &= ~bits;
}

void CNetRemoteObject::SetFlags(uint32_t bits) {
  NetRaceLog("CNetRemoteObject::SetFlags(%u)", bits);
  m_uFlags = bits;
}
