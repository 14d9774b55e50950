// CKD_ZVPodium ("Menu\podium."): the podium after a race or at the end of
// a championship. It names the winner ("TXT_rname", "TXT_nat", with his
// portrait "IMG_face" and flag "IMG_flag") and walks
// the pit-box scene's podium camera through five steps (start, three
// close-ups, end), each a node drawn at random among those of its name for
// the race or the championship; from "FRM_NAV_EN" a step runs every five
// seconds, and five seconds after the last one the page confirms itself
// ("PCBTN_CONFIRM"), so the game flow moves on. While another page holds
// it (a dialog over it pauses it or locks its navigation) the steps wait.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gamelib/menus/base/CVOS_ZView.h"
#include "gamelib/menus/widgets/CKD_ZOPicture.h"

class CKD_ZVPodium : public CVOS_ZView {
 public:
  static constexpr float kStepTime = 5.0f;
  // The least time left to a step when a page over the podium lets go.
  static constexpr float kResumeTime = 0.5f;
  static constexpr int kSteps = 5;
  explicit CKD_ZVPodium(CKD_ZFlashFile* movie);

  bool InitWindow(int initParameter) override;
  void OnFrameLabel(const char* label) override;
  void Update(float dt) override;
  bool RegisterObj(CKD_ZPlacedObj* object) override;

  // The mode word of a parameter: "Champ" for "Championship" in any case,
  // "Race" otherwise (also for none).
  static const char* ModeWord(const char* parameter);

  const std::vector<std::string>& GetSteps() const { return m_oSteps; }
  int GetCurrentStep() const { return m_iStep; }
  float GetStepTimer() const { return m_fTimer; }
  CVOS_ZOText& RiderName() { return m_oRiderName; }
  CVOS_ZOText& Nation() { return m_oNation; }
  CKD_ZOPicture& Face() { return m_oFace; }
  CKD_ZOPicture& Flag() { return m_oFlag; }

 private:
  // Paused, or its navigation locked or suspended, by a page over it.
  bool IsHeld() const;
  void BuildSteps(const char* modeWord);
  void RunStep();
  void Confirm();

  CVOS_ZOText m_oRiderName{"TXT_rname"};
  CVOS_ZOText m_oNation{"TXT_nat"};
  CKD_ZOPicture m_oFace{"IMG_face"};
  CKD_ZOPicture m_oFlag{"IMG_flag"};
  float m_fTimer = -1.0f;
  std::vector<std::string> m_oSteps;
  int m_iStep = 0;
  bool m_bConfirmed = false;
  bool m_bHeld = false;
};
