// CVOS_ZVTabChampLoadSave: the weekend's and the championship's load and
// save page ("Menu\we_select"). It lists the three slots of the save front
// end's selected slot manager, for the slot type that manager has chosen
// (1 weekend saves, 2 championship saves), each button labelled with its
// slot's rider, and shows the preview of the focused slot read from the
// slot headers. Pressing a slot asks the game flow to act on it, by the
// operation the flow set on the manager: "LOAD_PROFILE" (only for a slot
// that holds a save) or "DELETE". The headers are outside input the saves
// layer has checked; their texts are only ever shown as texts.
#pragma once

#include <cstdint>

#include "gamelib/menus/base/CVOS_ZView.h"
#include "gamelib/menus/widgets/CKD_ZOMultiStateTextButton.h"
#include "gamelib/menus/widgets/CVOS_ZOText.h"

class CKD_SlotMng;
class CKD_SlotText;

class CVOS_ZVTabChampLoadSave : public CVOS_ZView {
 public:
  // kWeather is the slot's weather for a weekend and the player's points
  // for a championship (its save keeps no weather); kWeatherCaption names
  // which.
  enum eText {
    kDate,
    kTime,
    kTrack,
    kWeather,
    kTeam,
    kRider,
    kEventName,
    kEventDate,
    kSession,
    kTitle,
    kWeatherCaption,
    kTexts
  };
  static constexpr const char* kTextNames[kTexts] = {
      "TXT_date",       "TXT_time",    "TXT_track", "TXT_weather", "TXT_team",       "TXT_rider",
      "TXT_event_name", "TXT_event_date", "TXT_session", "TXT_title", "TXT_cap_weather"};
  static constexpr int kSlots = 3;
  static constexpr uint16_t kNoSlot = 0xFFFF;
  enum eOperation : uint8_t { kLoad = 1, kDelete = 4 };

  explicit CVOS_ZVTabChampLoadSave(CKD_ZFlashFile* movie);

  bool RegisterObj(CKD_ZPlacedObj* object) override;
  void Update(float dt) override;
  bool OnInput(const SInputMessage* message) override;
  void OnSelectionChanged(CKD_ZNavigationObj* selection) override;
  int OnTransition(SKD_ZTransition* transition) override;

  CVOS_ZOText& Text(int which) { return m_aoTexts[which >= 0 && which < kTexts ? which : 0]; }
  CKD_ZOMultiStateTextButton& Slot(int slot) { return m_aoSlots[slot >= 0 && slot < kSlots ? slot : 0]; }
  uint16_t GetSlotType() const { return m_uSlotType; }
  int GetShownSlot() const { return m_iShown; }

  // A slot header's text as a menu text.
  static void ShowSlotText(CKD_ZTextEntry& entry, const CKD_SlotText& text);
  // A dated header's time, date, track, team and weather into the five
  // texts in that order; without a header "EMPTY_STRING" of the column.
  template <class Header>
  static void ShowSlotDetails(CVOS_ZOText* const (&texts)[5], const Header* h, uint16_t emptyColumn) {
    const CKD_SlotText* values[5] = {h ? &h->m_oTime : nullptr, h ? &h->m_oDate : nullptr,
                                     h ? &h->m_oTrack : nullptr, h ? &h->m_oTeam : nullptr,
                                     h ? &h->m_oWeather : nullptr};
    for (int i = 0; i < 5; ++i) {
      if (values[i])
        ShowSlotText(*texts[i], *values[i]);
      else
        texts[i]->SetId("EMPTY_STRING", emptyColumn);
    }
  }

 private:
  CKD_SlotMng* Slots() const;
  void ShowPreview(int slot);
  void Refresh();
  int FocusedSlot() const;
  void Queue(const char* name, int priority);

  CVOS_ZOText m_aoTexts[kTexts];
  CKD_ZOMultiStateTextButton m_aoSlots[kSlots];
  uint16_t m_uSlotType = 0;
  uint16_t m_uLoadedSlot = kNoSlot;
  int m_iShown = -1;
};
