// CKD_Sound2D: a sound without placement, on the engine's 2-D voice.
#pragma once

#include "libs/sound/CKD_AudioManager.h"
#include "libs/sound/CKD_Sound.h"

class CKD_Sound2D final : public CKD_Sound {
 public:
  CKD_Sound2D();
  // The force flag has no meaning for 2-D sounds.
  void Update(uint32_t elapsedMs, bool) override {
    if (CKD_AudioManager::IsNoAudio() || !m_poVoice) return;
    Update2DKnowingState(elapsedMs, VoicePlaying());
  }
};
