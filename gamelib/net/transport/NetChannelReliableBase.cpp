#include "gamelib/net/transport/NetChannelReliableBase.h"

#include <iterator>
#include <new>

namespace NET {

bool NetChannelReliableBase::ReserveReassembly(uint32_t bytes) {
  if (uint64_t(m_reassemblyBytes) + bytes > (m_owner ? m_owner->GetChannelReassemblyBudget() : 0xFFFFFFFFu)) {
    return false;
  }
  if (m_owner && !m_owner->ReserveReassembly(bytes)) return false;
  m_reassemblyBytes += bytes;
  return true;
}

void NetChannelReliableBase::ReleaseReassembly(uint32_t bytes) {
  if (bytes > m_reassemblyBytes) bytes = m_reassemblyBytes;
  m_reassemblyBytes -= bytes;
  if (m_owner) m_owner->ReleaseReassembly(bytes);
}

ENetMessageHandleResult NetChannelReliableBase::HandleIncomingMessage(const NetMessage& message) {
  const int32_t s = message.GetSequenceNumber();
  int32_t d = 0;
  const ENetMessageHandleResult r = m_window.Check(s, m_lastIncoming, HALF_WINDOW_SIZE, &d);
  if (r != MSG_HANDLE_ACCEPTED) return r;

  if (!message.IsFragment()) {
    // Taken only once it is kept, so that nothing is acknowledged and lost.
    if (!OutputMessage(message)) return MSG_HANDLE_REJECTED;
    m_window.Take(s, d, &m_lastIncoming);
    return MSG_HANDLE_ACCEPTED;
  }

  auto it = m_collectors.begin();
  for (; it != m_collectors.end(); ++it) {
    if (NetMessage::InSequenceRange(s, it->first, it->last)) break;
  }
  if (it == m_collectors.end()) {
    const uint32_t index = message.GetCurrentFragment();
    const uint32_t count = message.GetTotalFragments();
    if (!NetMessage().AcceptsFragment(message)) return MSG_HANDLE_REJECTED;
    // The collector holds the whole message from its first piece on: it is
    // counted against the budgets before anything is allocated.
    const uint32_t reserved = count * NetMessageHeader::MSG_FRAGMENT_SIZE;
    if (!ReserveReassembly(reserved)) return MSG_HANDLE_REJECTED;
    try {
      m_collectors.push_back(Collector{(s - int32_t(index)) & 2047, (s + int32_t(count) - int32_t(index) - 1) & 2047,
                                       NetMessage(), reserved});
    } catch (const std::bad_alloc&) {
      ReleaseReassembly(reserved);
      return MSG_HANDLE_REJECTED;
    }
    it = std::prev(m_collectors.end());
  }
  const NetMessage::EFragmentResult fr = it->message.SetFragment(message);
  if (fr == NetMessage::FRAGMENT_REJECTED) {
    if (!it->message.IsFragmentCollector()) {
      ReleaseReassembly(it->reserved);
      m_collectors.erase(it);
    }
    return MSG_HANDLE_REJECTED;
  }
  if (fr == NetMessage::FRAGMENT_COMPLETE) {
    NetMessage whole(it->message);
    // The collector's share is given back first, so that an ordered channel
    // can hold the whole message in its place.
    const uint32_t reserved = it->reserved;
    ReleaseReassembly(reserved);
    it->reserved = 0;
    if (!OutputMessage(whole)) {
      if (ReserveReassembly(reserved)) it->reserved = reserved;
      return MSG_HANDLE_REJECTED;
    }
    m_collectors.erase(it);
  }
  m_window.Take(s, d, &m_lastIncoming);
  return MSG_HANDLE_ACCEPTED;
}

}  // namespace NET
