/*
 * Keeps frame numbers in two vectors searched linearly, adding an entry when a key is first
 * reported, so entries print in order of first report and frames in order of arrival, repeats
 * included.
 */
#include "ExchangeLog.h"

#include <algorithm>

void ExchangeLog::OnStateSent(uint64_t toPlayer, int32_t vehicle, uint32_t frame) {
  auto it = std::find_if(m_oSent.begin(), m_oSent.end(),
                         [&](const SSent& s) { return s.m_uTo == toPlayer && s.m_iVehicle == vehicle; });
  // insert returns an iterator to the new entry, so it is valid even if the vector reallocated.
  if (it == m_oSent.end()) it = m_oSent.insert(m_oSent.end(), SSent{toPlayer, vehicle, {}});
  it->m_oFrames.push_back(frame);
}

void ExchangeLog::OnStateReceived(int32_t vehicle, uint32_t frame, EVerdict verdict) {
  // The verdict indexes m_aoFrames; checking it before the lookup also keeps an out-of-range one
  // from creating an entry.
  if (verdict < 0 || verdict >= VERDICT_COUNT) return;
  auto it = std::find_if(m_oReceived.begin(), m_oReceived.end(),
                         [&](const SReceived& r) { return r.m_iVehicle == vehicle; });
  if (it == m_oReceived.end()) {
    it = m_oReceived.insert(m_oReceived.end(), SReceived{});
    it->m_iVehicle = vehicle;
  }
  it->m_aoFrames[verdict].push_back(frame);
}

void ExchangeLog::Print(std::FILE* out) const {
  auto list = [out](const std::vector<uint32_t>& frames) {
    for (uint32_t f : frames) std::fprintf(out, " %u", f);
    std::fprintf(out, "\n");
  };
  for (const SSent& s : m_oSent) {
    // uint64_t is unsigned long on some platforms, so %llu needs the cast.
    std::fprintf(out, "exchange sent bike %d to player %llu:", s.m_iVehicle, static_cast<unsigned long long>(s.m_uTo));
    list(s.m_oFrames);
  }
  for (const SReceived& r : m_oReceived)
    for (int32_t v = 0; v < VERDICT_COUNT; ++v) {
      if (v != TAKEN && r.m_aoFrames[v].empty()) continue;
      std::fprintf(out, "exchange received bike %d %s:", r.m_iVehicle, VerdictName(v));
      list(r.m_aoFrames[v]);
    }
  std::fflush(out);
}
