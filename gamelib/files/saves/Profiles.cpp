/*
 * Keeps the player profiles, the generic slots and the change notification, and publishes the live
 * manager through two file-level pointers. The base constructor registers the object, so creating
 * the PC manager through GetInstance also makes Instance return it. GetInstance runs Init at once,
 * which allocates and numbers the profiles and gives profile 0 its account state. Values then go
 * into small tables in each profile, and slot releases reach the listeners through
 * NotifyListeners. Init clears the listener table, so listeners have to be added after it.
 */
#include "gamelib/files/saves/Profiles.h"

#include <cstring>

#include "gamelib/files/saves/SaveMemory.h"

namespace {

CKD_ProfileMng* g_poProfileMng = nullptr;
CKD_PCProfileMng* g_poPCProfileMng = nullptr;

// Copies text into a field of fixed size, cut to fit and terminated.
template <size_t N>
void CopyField(char (&field)[N], const char* text) {
  size_t n = 0;
  // At most N - 1 characters are taken, so a 32-byte field holds 31 of them; a null text copies
  // none and leaves the field empty.
  for (; text && n + 1 < N && text[n]; ++n) field[n] = text[n];
  // Clearing the whole rest supplies the terminator and wipes what a longer earlier text left
  // behind.
  std::memset(field + n, 0, N - n);
}

}  // namespace

uint32_t SKD_ProfileTable::Find(uint32_t key) {
  for (uint32_t i = 0; i < 10; ++i)
    if (keys[i] == key) return i;
  for (uint32_t i = 0; i < 10; ++i)
    if (keys[i] == 0) {
      keys[i] = key;
      return i;
    }
  // With ten other keys stored, an eleventh takes over entry 0, and the setters then overwrite the
  // old value and byte.
  keys[0] = key;
  return 0;
}

// ------------------------------------------------------------------ profiles

CKD_Profile::CKD_Profile() {
  std::memset(&m_oTableA, 0, sizeof m_oTableA);
  std::memset(&m_oTableB, 0, sizeof m_oTableB);
}

CKD_Profile::~CKD_Profile() = default;

CKD_PCProfile::CKD_PCProfile() {
  std::memset(m_szNickname, 0, sizeof m_szNickname);
  std::memset(m_szPassword, 0, sizeof m_szPassword);
  std::memset(m_szEMail, 0, sizeof m_szEMail);
  // Set here already, so that the manager's value setters accept the profile before its account is
  // evaluated.
  m_uActive = 1;
}

void CKD_PCProfile::SetAccount(const char* nickname, const char* email, const char* password) {
  // The settings allow longer texts than the fields hold.
  CopyField(m_szNickname, nickname);
  CopyField(m_szEMail, email);
  CopyField(m_szPassword, password);
  EvaluateAccount();
}

void CKD_PCProfile::EvaluateAccount() {
  m_uStateFlags = 1;
  m_uActive = 1;
  m_uSecond = 0;
  if (m_szNickname[0] && m_szPassword[0] && m_szEMail[0]) {
    // "This account is online enabled." The login details may be reported
    // by nickname and e-mail only; the password never leaves the profile.
    m_uStateFlags = 0x80000001u;
    m_uOnline = 2;
    m_uFourth = 0;
  } else {
    // "This account isn't online enabled."
    m_uOnline = 0;
  }
}

// ----------------------------------------------------------- profile manager

IKD_ProfileListener::~IKD_ProfileListener() = default;

CKD_ProfileMng::CKD_ProfileMng() { g_poProfileMng = this; }

CKD_ProfileMng::~CKD_ProfileMng() {
  for (SKD_ProfileSlot& slot : m_aSlots)
    if (slot.ownsBuffer) KDSave::Free(slot.buffer);
  // The check keeps a manager created later registered when an older one is destroyed.
  if (g_poProfileMng == this) g_poProfileMng = nullptr;
}

CKD_ProfileMng* CKD_ProfileMng::Instance() { return g_poProfileMng; }

// The slot is returned without being marked: until the caller sets used, a second call yields the
// same one.
SKD_ProfileSlot* CKD_ProfileMng::GetFreeSlot() {
  for (int pass = 0; pass < 2; ++pass) {
    for (SKD_ProfileSlot& slot : m_aSlots)
      if (!slot.used) return &slot;
    if (pass == 0) FreeUnusedSlots();
  }
  return nullptr;
}

void CKD_ProfileMng::FreeUnusedSlots() {
  for (SKD_ProfileSlot& slot : m_aSlots)
    if (slot.used && IsSlotReleasable(&slot)) ReleaseSlot(&slot);
}

void CKD_ProfileMng::ReleaseSlot(SKD_ProfileSlot* slot) {
  if (!slot) return;
  // Listeners are told first, while the slot still has its mask and buffer; a slot with mask 0
  // matches no listener.
  NotifyListeners(slot->mask, -1);
  if (slot->ownsBuffer) KDSave::Free(slot->buffer);
  slot->buffer = nullptr;
  slot->ownsBuffer = 0;
  slot->used = 0;
  slot->mask = 0;
}

void CKD_ProfileMng::Init() {
  for (uint32_t i = 0; i < PROFILES; ++i)
    if (m_apoProfiles[i]) m_apoProfiles[i]->m_uIndex = i;
  std::memset(m_aListeners, 0, sizeof m_aListeners);
  m_bInit = 1;
}

void CKD_ProfileMng::SetProfileValueA(uint32_t profile, uint32_t key, uint32_t value, uint8_t byte) {
  CKD_Profile* p = GetProfile(profile);
  if (!p || (!p->m_uActive && !p->m_uSecond)) return;
  uint32_t e = p->m_oTableA.Find(key);
  p->m_oTableA.values[e] = value;
  p->m_oTableA.bytes[e] = byte;
}

void CKD_ProfileMng::SetProfileValueB(uint32_t profile, uint32_t key, uint32_t, const uint32_t* value, uint8_t byte) {
  CKD_Profile* p = GetProfile(profile);
  if (!p || !value || (!p->m_uActive && !p->m_uSecond)) return;
  uint32_t e = p->m_oTableB.Find(key);
  p->m_oTableB.values[e] = *value;
  p->m_oTableB.bytes[e] = byte;
}

// A listener added twice fills two of the five entries and is called for each that matches;
// RemoveListener clears both.
bool CKD_ProfileMng::AddListener(uint32_t mask, IKD_ProfileListener* listener) {
  if (!listener) return false;
  for (SListener& entry : m_aListeners)
    if (!entry.listener) {
      entry.mask = mask;
      entry.listener = listener;
      return true;
    }
  return false;
}

void CKD_ProfileMng::RemoveListener(IKD_ProfileListener* listener) {
  for (SListener& entry : m_aListeners)
    if (entry.listener == listener) entry = SListener{};
}

uint8_t CKD_ProfileMng::NotifyListeners(uint32_t mask, int32_t value) {
  uint8_t answer = 0;
  // An entry with mask 6 hears event mask 2 but not 8; answers 1 and 4 combine to 5.
  for (SListener& entry : m_aListeners)
    if (entry.listener && (entry.mask & mask)) answer |= entry.listener->OnProfileNotify(mask, value);
  return answer;
}

// -------------------------------------------------------- PC profile manager

CKD_PCProfileMng::~CKD_PCProfileMng() {
  for (CKD_Profile*& profile : m_apoProfiles) {
    KDSave::Delete(profile);
    profile = nullptr;
  }
  if (g_poPCProfileMng == this) g_poPCProfileMng = nullptr;
}

CKD_PCProfileMng* CKD_PCProfileMng::GetInstance() {
  if (!g_poPCProfileMng) {
    g_poPCProfileMng = KDSave::New<CKD_PCProfileMng>();
    if (g_poPCProfileMng) g_poPCProfileMng->Init();
  }
  return g_poPCProfileMng;
}

void CKD_PCProfileMng::DestroyInstance() {
  KDSave::Delete(g_poPCProfileMng);
  g_poPCProfileMng = nullptr;
}

void CKD_PCProfileMng::Init() {
  for (CKD_Profile*& profile : m_apoProfiles)
    if (!profile) profile = KDSave::New<CKD_PCProfile>();
  // The base Init numbers the profiles, so they have to be created before it; one that couldn't be
  // allocated stays null and is skipped.
  CKD_ProfileMng::Init();
  if (m_apoProfiles[0]) m_apoProfiles[0]->EvaluateAccount();
}
