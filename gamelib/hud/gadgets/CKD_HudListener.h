// CKD_HudListener: the IObject part of a HUD gadget. It registers with the
// current race and/or the options record and takes the registrations back
// when destroyed: the race one only while that race is still the current
// one (a race that ended has already let go of its listeners). OnEvent
// answers only to those two senders; anything else is ignored.
#pragma once

#include <cstdint>

#include "libs/genericlib/IObject.h"

class IKD_HudRace;

class CKD_HudListener : public IObject {
 public:
  CKD_HudListener() = default;
  ~CKD_HudListener() override;

  void ListenToRace();
  void ListenToOptions();
  void StopListening();

  void OnEvent(IObject* sender, int32_t code, int32_t data) final;

 protected:
  virtual void OnRaceEvent(int32_t /*code*/, int32_t /*data*/) {}
  virtual void OnOptionsChanged() {}
  IKD_HudRace* ListenedRace() const { return m_poRace; }

 private:
  IKD_HudRace* m_poRace = nullptr;
  IObject* m_poOptions = nullptr;
};
