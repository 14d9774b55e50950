// CKD_ZSound: a sound character of a menu movie. Movies carry no audio: a
// DefineSound record names a sound template of the movie's sound library
// (or of the common menu library), and StartSound records and buttons play
// it. Each sound owns five voices so that it can overlap itself; a start
// with every voice busy, or while the movie's sounds are muted, is dropped.
// SKD_ZSoundInfo is the StartSound record's playing details, kept with the
// voice that played it.
#pragma once

#include <cstdint>

#include "libs/plyxplayer/ZCharacter.h"

class CKD_ZSoundMng;
class IKD_ZSoundInstance;
class IKD_ZSoundTemplate;

struct SKD_ZSoundInfo {
  static constexpr uint8_t kSyncStop = 0x20, kNoMultiple = 0x10, kHasEnvelope = 0x08, kHasLoops = 0x04,
                           kHasOutPoint = 0x02, kHasInPoint = 0x01;
  struct SEnvelopePoint {
    uint32_t position;
    uint16_t left, right;
  };
  uint8_t flags = 0;
  uint32_t inPoint = 0, outPoint = 0;
  uint16_t loops = 0;
  uint8_t envelopeCount = 0;
  SEnvelopePoint* envelope = nullptr;

  SKD_ZSoundInfo() = default;
  ~SKD_ZSoundInfo();
  SKD_ZSoundInfo(const SKD_ZSoundInfo&) = delete;
  SKD_ZSoundInfo& operator=(const SKD_ZSoundInfo&) = delete;
};

class CKD_ZSound : public CKD_ZCharacter {
 public:
  static constexpr int kVoiceCount = 5;

  // Appends itself to the movie's sound list.
  CKD_ZSound(uint16_t id, CKD_ZCharacterMng* characters, CKD_ZSoundMng* sounds);
  ~CKD_ZSound() override;

  void Init() override;
  bool SetName(const char* name);
  const char* GetName() const { return m_pszName ? m_pszName : ""; }
  // Starts on a free voice; an owned info goes with the voice (or is freed
  // when the start is dropped).
  void Play(SKD_ZSoundInfo* info, bool owned);
  void Stop(bool letFinish);
  // Seconds since the last start (the sound list's busy test reads it).
  float GetPlayTime() const { return m_fPlayTime; }
  void Step(float dt) { m_fPlayTime += dt; }
  bool IsAnyVoicePlaying() const;
  bool HasTemplate() const { return m_poTemplate != nullptr; }
  CKD_ZSound* GetNextInMovie() const { return m_poNextInMovie; }
  void SetNextInMovie(CKD_ZSound* next) { m_poNextInMovie = next; }

  bool Intersection(const ORV::GMatrix&, const ORV::GVector2&, const ORV::GVector2&, ORV::GVector2*) override {
    return false;
  }
  bool IsPointInside(const ORV::GMatrix&, const ORV::GVector2&) override { return false; }
  bool GetMiddlePoint(const ORV::GMatrix&, ORV::GVector2*) override { return false; }

 private:
  struct SVoice {
    IKD_ZSoundInstance* instance = nullptr;
    SKD_ZSoundInfo* info = nullptr;
    bool ownsInfo = false;
  };
  static bool VoicePlaying(const SVoice& v);

  char* m_pszName = nullptr;
  CKD_ZSoundMng* m_poSounds;
  IKD_ZSoundTemplate* m_poTemplate = nullptr;
  bool m_bMovieTemplate = false;  // found in the movie's own library
  SVoice m_aVoices[kVoiceCount];
  int m_iNextVoice = 0;
  CKD_ZSound* m_poNextInMovie = nullptr;
  float m_fPlayTime = 0.0f;
};
