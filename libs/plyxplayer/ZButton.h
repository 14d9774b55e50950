// CKD_ZButton: a button of a movie. Its records say which characters show
// in which state (up, over, down) and which answer hit tests; an instance
// (a CKD_ZNavigationObj) shows as children the records of the state the
// navigation gave it. A press (down, then over again) asks for the
// transition named after the instance, with code 40; sounds play on focus
// and press changes. Both go out through IKD_ZButtonListener, which the
// movie's transition manager and sound set answer.
#pragma once

#include <cstdint>
#include <vector>

#include "libs/plyxplayer/ZCharacter.h"
#include "libs/plyxplayer/ZColorTransform.h"
#include "orv/GMatrix.h"

class CKD_ZAction;
class CKD_ZNavigationObj;

class IKD_ZButtonListener {
 public:
  enum eSound { kFocusLost = 0, kFocusGained = 1, kPressed = 2, kReleased = 3 };
  virtual ~IKD_ZButtonListener() {}
  virtual void OnButtonSound(CKD_ZPlacedObj* instance, int entry, uint16_t soundId) = 0;
  virtual void OnButtonTransition(CKD_ZPlacedObj* instance, const char* name, int code) = 0;
};

struct SKD_ZButtonRecord {
  uint8_t flags = 0;  // 0x01 up, 0x02 over, 0x04 down, 0x08 hit test
  uint16_t character = 0;
  uint16_t depth = 0;
  ORV::GMatrix matrix{ORV::IdentityFlag};
  bool hasColor = false;
  SKD_ZColorTransform color;
};

// A conditional action: its condition bits (bit 8 idle to over-down, down
// through bit 1 idle to over-up, bit 0 over-down to idle), its action
// bytes and the actions read from them (owned by the button).
struct SKD_ZButtonCondAction {
  enum : uint16_t {
    kIdleToOverDown = 1 << 8, kOutDownToIdle = 1 << 7, kOutDownToOverDown = 1 << 6, kOverDownToOutDown = 1 << 5,
    kOverDownToOverUp = 1 << 4, kOverUpToOverDown = 1 << 3, kOverUpToIdle = 1 << 2, kIdleToOverUp = 1 << 1,
    kOverDownToIdle = 1 << 0,
  };
  uint16_t conditions = 0;
  uint8_t keyCode = 0;
  const uint8_t* actions = nullptr;
  uint32_t actionBytes = 0;
  CKD_ZAction* list = nullptr;
  // The conditions a change from state `previous` to `state` meets.
  static uint16_t ConditionsOf(uint8_t state, uint8_t previous);
};

class CKD_ZButton : public CKD_ZCharacter {
 public:
  enum : uint8_t { kUp = 0x01, kOver = 0x02, kDown = 0x04, kHitTest = 0x08 };
  static constexpr int kTransitionCode = 40;

  CKD_ZButton(uint16_t id, CKD_ZCharacterMng* manager);
  ~CKD_ZButton() override;

  void Init() override;
  bool NeedsUpdate() const override { return true; }
  bool IsInteractive() const override { return true; }
  void Update(CKD_ZPlacedObj* instance, float dt) override;
  void OnEvent(CKD_ZPlacedObj* instance, int event) override;
  bool Intersection(const ORV::GMatrix& space, const ORV::GVector2& origin, const ORV::GVector2& direction,
                    ORV::GVector2* hit) override;
  bool Intersection(CKD_ZPlacedObj* instance, const ORV::GVector2& origin, const ORV::GVector2& direction,
                    ORV::GVector2* hit) override;
  bool IsPointInside(const ORV::GMatrix& space, const ORV::GVector2& point) override;
  bool IsPointInside(CKD_ZPlacedObj* instance, const ORV::GVector2& point) override;
  bool GetMiddlePoint(const ORV::GMatrix& space, ORV::GVector2* middle) override;
  bool GetMiddlePoint(CKD_ZPlacedObj* instance, ORV::GVector2* middle) override;

  // Inserted by depth, after records of the same depth.
  void AddRecord(const SKD_ZButtonRecord& record);
  void AddAction(const SKD_ZButtonCondAction& action) { m_condActions.push_back(action); }
  void SetStandardActions(const uint8_t* actions, uint32_t bytes, CKD_ZAction* list = nullptr) {
    m_pStandardActions = actions;
    m_uStandardBytes = bytes;
    m_poStandardList = list;
  }
  CKD_ZAction* GetStandardList() const { return m_poStandardList; }
  void SetTrackAsMenu(bool track) { m_bTrackAsMenu = track; }
  bool HasSounds() const { return m_bHasSounds; }
  void SetSound(int entry, uint16_t soundId);

  void UpdateAppearance(CKD_ZPlacedObj* instance);
  void MakeAction(CKD_ZPlacedObj* instance);

  const std::vector<SKD_ZButtonRecord>& GetRecords() const { return m_records; }
  const std::vector<SKD_ZButtonCondAction>& GetCondActions() const { return m_condActions; }
  uint8_t GetFlagUnion() const { return m_uUnion; }
  uint16_t GetSound(int entry) const { return (entry >= 0 && entry < 4) ? m_auSounds[entry] : 0; }

 private:
  std::vector<SKD_ZButtonRecord> m_records;
  std::vector<SKD_ZButtonCondAction> m_condActions;
  const uint8_t* m_pStandardActions = nullptr;
  uint32_t m_uStandardBytes = 0;
  CKD_ZAction* m_poStandardList = nullptr;
  bool m_bTrackAsMenu = false;
  uint8_t m_uUnion = 0;
  bool m_bFlagsCompleted = false;
  bool m_bHasSounds = false;
  uint16_t m_auSounds[4] = {0, 0, 0, 0};
};
