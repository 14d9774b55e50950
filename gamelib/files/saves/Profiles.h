// Player profiles: four local profiles, twenty generic profile slots with
// change notification, and the input device chosen for the menu.
//
// On this platform profile 0 carries the online account (nickname,
// password, e-mail) that the game gives it at start-up from the settings
// record; a profile whose three account fields are all non-empty is
// online-enabled. Nothing of a profile is written to a save file, and the
// password never appears in a report or log line.
#pragma once

#include <cstdint>

// A key-value table of a profile: ten entries, key 0 = free.
struct SKD_ProfileTable {
  uint32_t keys[10];
  uint32_t values[10];
  uint8_t bytes[10];
  // The entry for key: the one holding it, else the first free one (which
  // takes the key), else entry 0.
  uint32_t Find(uint32_t key);
};

class CKD_Profile {
 public:
  CKD_Profile();
  virtual ~CKD_Profile();
  CKD_Profile(const CKD_Profile&) = delete;
  CKD_Profile& operator=(const CKD_Profile&) = delete;

  virtual void EvaluateAccount() = 0;
  virtual bool IsGuest() const { return false; }

  uint32_t m_uActive = 0;      // 1 for a PC profile
  uint32_t m_uSecond = 0;
  uint32_t m_uOnline = 0;      // 2 when online-enabled
  uint32_t m_uFourth = 0;
  uint32_t m_uIndex = 0;       // 0 to 3
  uint32_t m_uStateFlags = 0;  // 1 local, 0x80000001 online-enabled
  uint32_t m_auReserved[2] = {};
  SKD_ProfileTable m_oTableA;
  SKD_ProfileTable m_oTableB;
};

class CKD_PCProfile : public CKD_Profile {
 public:
  CKD_PCProfile();
  // Copies the three fields (each cut to fit its field) and evaluates the
  // account.
  void SetAccount(const char* nickname, const char* email, const char* password);
  void EvaluateAccount() override;

  const char* GetNickname() const { return m_szNickname; }
  const char* GetPassword() const { return m_szPassword; }
  const char* GetEMail() const { return m_szEMail; }
  bool IsOnlineEnabled() const { return m_uOnline == 2; }

 private:
  char m_szNickname[32];
  char m_szPassword[31];
  char m_szEMail[51];
};

// One generic profile slot.
struct SKD_ProfileSlot {
  uint32_t used;
  uint32_t word;
  uint8_t ownsBuffer;  // buffer came from the save layer's allocator
  void* buffer;
  uint32_t mask;       // notification mask
};

// Receives profile notifications; the answers of all listeners are OR-ed.
class IKD_ProfileListener {
 public:
  virtual ~IKD_ProfileListener();
  virtual uint8_t OnProfileNotify(uint32_t mask, int32_t value) = 0;
};

class CKD_ProfileMng {
 public:
  enum : uint32_t { PROFILES = 4, LISTENERS = 5, SLOTS = 20 };

  CKD_ProfileMng();  // becomes the process-wide instance
  virtual ~CKD_ProfileMng();
  CKD_ProfileMng(const CKD_ProfileMng&) = delete;
  CKD_ProfileMng& operator=(const CKD_ProfileMng&) = delete;

  static CKD_ProfileMng* Instance();

  virtual bool IsSlotReleasable(SKD_ProfileSlot*) { return true; }
  virtual bool IsSlotLocked(SKD_ProfileSlot* slot) { return IsSlotReleasable(slot); }
  // The first unused slot; when none, unused slots are freed and the search
  // repeated; null when still none.
  virtual SKD_ProfileSlot* GetFreeSlot();
  virtual void Update() {}
  // Releases every used slot that IsSlotReleasable allows.
  virtual void FreeUnusedSlots();
  // Notifies the listeners (slot mask, value -1) and clears the slot.
  virtual void ReleaseSlot(SKD_ProfileSlot* slot);
  // Profile indexes 0 to 3, notification table cleared, Init byte 1.
  virtual void Init();
  // For a profile whose active or second word is set: the key's entry of
  // table A (B) gets the value and the byte.
  virtual void SetProfileValueA(uint32_t profile, uint32_t key, uint32_t value, uint8_t byte);
  virtual void SetProfileValueB(uint32_t profile, uint32_t key, uint32_t unused, const uint32_t* value, uint8_t byte);
  virtual bool HasPendingInvitation() { return false; }
  virtual void SetInitByte(uint8_t value) { m_bInit = value; }

  bool AddListener(uint32_t mask, IKD_ProfileListener* listener);
  void RemoveListener(IKD_ProfileListener* listener);
  // Every listener whose mask shares a bit with mask; OR of their answers.
  uint8_t NotifyListeners(uint32_t mask, int32_t value);

  void SetMenuInputDevice(uint8_t device) { m_uMenuInputDevice = device; }
  uint8_t GetMenuInputDevice() const { return m_uMenuInputDevice; }
  CKD_Profile* GetProfile(uint32_t index) const { return index < PROFILES ? m_apoProfiles[index] : nullptr; }
  SKD_ProfileSlot* GetSlot(uint32_t index) { return index < SLOTS ? &m_aSlots[index] : nullptr; }
  uint8_t GetInitByte() const { return m_bInit; }

 protected:
  CKD_Profile* m_apoProfiles[PROFILES] = {};
  struct SListener {
    uint32_t mask;
    IKD_ProfileListener* listener;
  } m_aListeners[LISTENERS] = {};
  SKD_ProfileSlot m_aSlots[SLOTS] = {};
  uint8_t m_uMenuInputDevice = 255;
  uint8_t m_bInit = 0;
};

class CKD_PCProfileMng : public CKD_ProfileMng {
 public:
  CKD_PCProfileMng() = default;
  ~CKD_PCProfileMng() override;

  // The instance, created and initialised on first use; null when it
  // cannot be allocated.
  static CKD_PCProfileMng* GetInstance();
  static void DestroyInstance();

  bool IsSlotLocked(SKD_ProfileSlot* slot) override { return !IsSlotReleasable(slot); }
  // Creates the four PC profiles, then the base Init, then evaluates the
  // account of profile 0.
  void Init() override;
  CKD_PCProfile* GetPCProfile(uint32_t index) const {
    return static_cast<CKD_PCProfile*>(GetProfile(index));
  }
};
