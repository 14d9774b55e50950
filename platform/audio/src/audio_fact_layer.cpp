// The audio layer over FAudio's FACT and F3DAudio. Every bank goes through
// the checker first, because the library's readers trust their input; a
// sound bank is also held to the settings and the wave bank it plays from.
#include <FACT.h>
#include <FACT3D.h>
#include <FAudio.h>
#include <FAPO.h>
#include <FAudioFX.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "audio_bank_check.h"
#include "audio_system_errors.h"
#include "pl/audio/audio.h"
#include "pl/audio/bank.h"

namespace pl::audio {

// Shutting an engine down destroys its banks, cues and waves with it; the
// handles the caller still holds then only answer failure until destroyed.
using Life = std::shared_ptr<bool>;

// Root of the handles: banks, cues and waves copy its life token, while streamed voices are listed
// here so that DestroyEngine can detach them.
struct Engine {
  FACTAudioEngine* fact = nullptr;
  FAudio* audio = nullptr;  // the engine's output, shared with streamed voices
  // The voice the engine mixes into (null when FACT made its own) and
  // whether its effect chain holds the reverb, and whether that is on.
  FAudioMasteringVoice* master = nullptr;
  bool reverbChain = false;
  bool reverbOn = false;
  // What the checker read from the settings; CreateSoundBank holds each new bank's references
  // against it.
  SettingsFacts facts;
  Life life = std::make_shared<bool>(true);
  // Guards the list below. Where both are needed, it is taken before a voice's own lock.
  std::mutex streamsLock;
  std::vector<StreamVoice*> streams;
};
// One caller-fed voice on the engine's output. The handle may outlive the engine, which then
// leaves both pointers null.
struct StreamVoice {
  Engine* engine = nullptr;
  FAudioSourceVoice* voice = nullptr;  // null once the engine shut down
  uint32_t channels = 1;
  // Guards the fields of this voice, since the engine may be destroyed while another thread feeds
  // it.
  std::mutex lock;
  // Submitted buffers stay here until played; the oldest are dropped as the
  // voice reports them done.
  std::deque<std::vector<int16_t>> buffers;
  // The voice's running sample count at the last flush; StreamPlayedFrames subtracts it.
  uint64_t flushedAt = 0;
};
// Holds two tokens: life is the engine's, and own belongs to this bank and turns false in
// DestroyWaveBank, which tells the sound banks and cues that depend on it.
struct WaveBank {
  Life life;
  Life own = std::make_shared<bool>(true);
  Engine* engine = nullptr;
  FACTWaveBank* fact = nullptr;
  // Set only for streamed banks. It has to stay open as long as the library may read from the
  // bank.
  FAudioIOStream* file = nullptr;
  std::string name;
  // Names from the checker in wave order; their number also serves as the wave count.
  std::vector<std::string> names;
};
// The library destroys a sound bank's cues with the bank, and the cues
// playing a wave bank's waves with the wave bank: a cue dies with either.
struct SoundBank {
  Life life;
  Life own = std::make_shared<bool>(true);
  // Copy of the wave bank's own token, taken when the sound bank is created.
  Life wavesLife;
  FACTSoundBank* fact = nullptr;
};
// Carries the tokens of everything whose end would free the library's cue: engine, sound bank and
// wave bank.
struct Cue {
  Life life;
  Life bankLife, wavesLife;
  FACTCue* fact = nullptr;
};
struct Wave {
  Life life;
  WaveBank* bank = nullptr;
  // The private bank plays out of this memory, so it must be freed after the bank.
  std::vector<uint8_t> image;
  FACTWave* fact = nullptr;
};

// The bodies from here to SetReverb are the answers of a layer that does not override them:
// nothing mixed, no voice, and failure for each request.
IAudioLayer::~IAudioLayer() {}
uint32_t IAudioLayer::FinalMixSampleRate(Engine*) { return 0; }
IAudioLayer::MixFigures IAudioLayer::GetMixFigures(Engine*) { return {}; }
StreamVoice* IAudioLayer::CreateStreamVoice(Engine*, uint32_t, uint32_t) { return nullptr; }
bool IAudioLayer::StreamSubmit(StreamVoice*, const int16_t*, uint32_t) { return false; }
uint32_t IAudioLayer::StreamQueued(StreamVoice*) { return 0; }
uint64_t IAudioLayer::StreamPlayedFrames(StreamVoice*) { return 0; }
bool IAudioLayer::StreamRun(StreamVoice*, bool) { return false; }
bool IAudioLayer::StreamFlush(StreamVoice*) { return false; }
bool IAudioLayer::StreamSetVolume(StreamVoice*, float) { return false; }
void IAudioLayer::DestroyStreamVoice(StreamVoice*) {}
bool IAudioLayer::SetReverb(Engine*, const Reverb*) { return false; }

// Converts a frequency ratio to cents, limited to one octave: 1.5 gives 702, and 4 gives 1200
// instead of 2400. Zero, negative and NaN factors take the lowest pitch, since they have no usable
// logarithm.
int16_t PitchFactorToCents(float factor) {
  if (!(factor > 0.0f)) return -1200;
  const double cents = 1200.0 * std::log2(static_cast<double>(factor));
  return static_cast<int16_t>(std::lround(std::clamp(cents, -1200.0, 1200.0)));
}

namespace {

// Says whether the library object behind a handle still exists. This form asks only about the
// engine and serves wave banks and waves; sound banks and cues have the overloads below, which the
// compiler prefers.
template <class H>
bool Alive(const H* h) {
  return h && h->life && *h->life;
}
// Also needs the wave bank, because preparing or playing a cue without it would reach destroyed
// waves.
bool Alive(const SoundBank* bank) {
  return bank && bank->life && *bank->life && bank->wavesLife && *bank->wavesLife;
}
bool Alive(const Cue* cue) {
  return cue && cue->life && *cue->life && cue->bankLife && *cue->bankLife && cue->wavesLife && *cue->wavesLife;
}

// Reads in pieces until nothing more comes, so the size need not be known. An empty file is a
// success with no bytes.
bool ReadWhole(const char* path, std::vector<uint8_t>* out) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  out->clear();
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
  // A zero count ends the loop at the end of the file and on an error alike; only this flag tells
  // them apart.
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

std::string BankName(const uint8_t* image) {
  // The bank name sits in the bank-data segment, whose offset is the first
  // segment's; the checker has already held it inside the image.
  uint32_t at;
  // The segment table starts after 12 bytes of signature and versions. A bank from BuildWaveBank
  // has 52 here, and the name then starts at 60, past the flags and the wave count. Copying avoids
  // an unaligned read.
  std::memcpy(&at, image + 12, 4);
  return std::string(reinterpret_cast<const char*>(image + at + 8));
}

// Implements the layer by pairing each library object with a handle that carries life tokens.
// Bank, cue and wave calls test those tokens before they touch the library, because its objects
// can vanish while callers still hold handles.
class FactLayer : public IAudioLayer {
 public:
  Engine* CreateEngine(const void* settings, size_t size, uint32_t channels, uint32_t lookAheadMs) override {
    auto engine = std::make_unique<Engine>();
    // The walk both rejects malformed settings and fills the facts that later sound banks are
    // compared with.
    if (!WalkGlobalSettings(static_cast<const uint8_t*>(settings), size, &engine->facts)) return nullptr;
    engine->fact = Start(settings, size, lookAheadMs, channels, &engine->audio, &engine->master);
    // A driver chosen through the environment is respected: if that one fails, there is no second
    // attempt.
    if (!engine->fact && !std::getenv("SDL_AUDIODRIVER")) {
      // No sound output here: a silent one keeps the game running.
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      // A failed Start leaves the output and voice pointers null, so the second attempt begins
      // afresh. The variable set above stays in force for the whole process.
      engine->fact = Start(settings, size, lookAheadMs, channels, &engine->audio, &engine->master);
    }
    return engine->fact ? engine.release() : nullptr;
  }
  // Works in a fixed order: mark the handles dead, remove the streamed voices, then shut the
  // library down.
  void DestroyEngine(Engine* engine) override {
    if (!engine) return;
    *engine->life = false;
    {
      // Streamed voices go before the output they play on.
      std::lock_guard<std::mutex> lock(engine->streamsLock);
      // The handles stay with their callers. Clearing the voice makes later stream calls answer
      // failure, and clearing the engine tells DestroyStreamVoice that there is no list to leave.
      for (StreamVoice* stream : engine->streams) {
        std::lock_guard<std::mutex> voiceLock(stream->lock);
        if (stream->voice) FAudioVoice_DestroyVoice(stream->voice);
        stream->voice = nullptr;
        stream->engine = nullptr;
        // Only after the voice is destroyed, since it may be reading from these buffers until
        // then.
        stream->buffers.clear();
      }
      engine->streams.clear();
    }
    // The shut-down releases the output (the engine holds the only
    // reference); releasing it again here would touch a freed object.
    FACTAudioEngine_ShutDown(engine->fact);
    FACTAudioEngine_Release(engine->fact);
    // The life flag survives this, as each dependent handle shares ownership of it.
    delete engine;
  }
  void DoWork(Engine* engine) override {
    if (engine) FACTAudioEngine_DoWork(engine->fact);
  }
  uint32_t FinalMixChannels(Engine* engine) override {
    FAudioWaveFormatExtensible format;
    if (!engine || FACTAudioEngine_GetFinalMixFormat(engine->fact, &format) != 0) return 0;
    return format.Format.nChannels;
  }
  uint32_t FinalMixChannelMask(Engine* engine) override {
    FAudioWaveFormatExtensible format;
    if (!engine || FACTAudioEngine_GetFinalMixFormat(engine->fact, &format) != 0) return 0;
    return format.dwChannelMask;
  }
  uint32_t FinalMixSampleRate(Engine* engine) override {
    FAudioWaveFormatExtensible format;
    if (!engine || FACTAudioEngine_GetFinalMixFormat(engine->fact, &format) != 0) return 0;
    return format.Format.nSamplesPerSec;
  }
  MixFigures GetMixFigures(Engine* engine) override {
    MixFigures figures;
    // Without a shared output, when FACT made its own, the default figures are returned.
    if (!engine || !engine->audio) return figures;
    FAudioPerformanceData data = {};
    FAudio_GetPerformanceData(engine->audio, &data);
    figures.mixedVoices = data.ActiveSourceVoiceCount;
    figures.voices = data.TotalSourceVoiceCount;
    return figures;
  }
  bool GetGlobalVariable(Engine* engine, const char* name, float* value) override {
    if (!engine) return false;
    // An unknown name yields the invalid index, which must not be passed on as a variable.
    const uint16_t index = FACTAudioEngine_GetGlobalVariableIndex(engine->fact, name);
    return index != FACTVARIABLEINDEX_INVALID && FACTAudioEngine_GetGlobalVariable(engine->fact, index, value) == 0;
  }

  // The image is not copied here, so the caller has to keep it in place until the bank is
  // destroyed.
  WaveBank* CreateInMemoryWaveBank(Engine* engine, const void* image, size_t size) override {
    auto bank = std::make_unique<WaveBank>();
    // The library takes a 32-bit size; a larger image would be cut by the cast below. The checker
    // also supplies the wave names.
    if (!engine || size > UINT32_MAX ||
        !CheckWaveBank(static_cast<const uint8_t*>(image), size, false, &bank->names))
      return nullptr;
    bank->engine = engine;
    bank->life = engine->life;
    bank->name = BankName(static_cast<const uint8_t*>(image));
    if (FACTAudioEngine_CreateInMemoryWaveBank(engine->fact, image, static_cast<uint32_t>(size), 0, 0, &bank->fact) != 0)
      return nullptr;
    return bank.release();
  }
  // Reads the file twice: once whole, for the checker and the bank name, and then through the
  // library's own stream for playing. The first copy is gone when this returns.
  WaveBank* CreateStreamingWaveBank(Engine* engine, const char* path) override {
    auto bank = std::make_unique<WaveBank>();
    std::vector<uint8_t> image;
    if (!engine || !ReadWhole(path, &image) || image.size() > UINT32_MAX ||
        !CheckWaveBank(image.data(), image.size(), true, &bank->names))
      return nullptr;
    bank->engine = engine;
    bank->life = engine->life;
    bank->name = BankName(image.data());
    bank->file = FAudio_fopen(path);
    if (!bank->file) return nullptr;
    FACTStreamingParameters params = {};
    params.file = bank->file;
    params.packetSize = 16;
    if (FACTAudioEngine_CreateStreamingWaveBank(engine->fact, &params, &bank->fact) != 0) {
      // The handle's destructor does not close the file, so this exit must.
      FAudio_close(bank->file);
      return nullptr;
    }
    return bank.release();
  }
  // Accepts a bank whose engine is gone; then only the file and the handle remain to be cleaned
  // up.
  void DestroyWaveBank(WaveBank* bank) override {
    if (!bank) return;
    *bank->own = false;
    // This test looks at the engine's token, not at the bank's own, which has just been cleared.
    if (Alive(bank)) FACTWaveBank_Destroy(bank->fact);
    // Closed after the library has let go of the bank, because a streamed bank reads from it.
    if (bank->file) FAudio_close(bank->file);
    delete bank;
  }
  uint32_t WaveBankState(WaveBank* bank) override {
    uint32_t state = 0;
    if (!Alive(bank) || FACTWaveBank_GetState(bank->fact, &state) != 0) return 0;
    return state;
  }
  // Needs no library call, so it still answers after the engine has shut down.
  uint32_t WaveCount(WaveBank* bank) override { return bank ? static_cast<uint32_t>(bank->names.size()) : 0; }
  bool GetWaveInfo(WaveBank* bank, uint32_t index, WaveInfo* info) override {
    FACTWaveProperties props;
    // The index is tested against the checked names first, which also guards the lookup below.
    if (!Alive(bank) || index >= bank->names.size() ||
        FACTWaveBank_GetWaveProperties(bank->fact, static_cast<uint16_t>(index), &props) != 0)
      return false;
    Fill(props, bank->names[index], info);
    return true;
  }

  // Ties a sound bank to exactly one wave bank. All comparisons come before the library sees the
  // image, so a refusal leaves nothing to undo.
  SoundBank* CreateSoundBank(Engine* engine, WaveBank* waves, const void* image, size_t size) override {
    SoundBankFacts facts;
    if (!engine || !Alive(waves) || size > UINT32_MAX || !WalkSoundBank(static_cast<const uint8_t*>(image), size, &facts))
      return nullptr;
    // Everything the cues will reach must exist: the library does not check.
    for (const std::string& name : facts.waveBanks)
      if (name != waves->name) return nullptr;
    // The second member is the wave's index, which must fall inside the given wave bank.
    for (const auto& w : facts.waves)
      if (w.second >= waves->names.size()) return nullptr;
    // The codes are offsets into the settings image, so a bank built against other settings is
    // normally refused here. Banks from BuildSoundBank carry the pitch curve's offset.
    for (uint32_t code : facts.rpcCodes)
      if (std::find(engine->facts.rpcCodes.begin(), engine->facts.rpcCodes.end(), code) == engine->facts.rpcCodes.end())
        return nullptr;
    // Categories are numbered from zero, so with the single one BuildSettings writes only 0
    // passes.
    for (uint16_t category : facts.categories)
      if (category >= engine->facts.categories) return nullptr;
    auto bank = std::make_unique<SoundBank>();
    bank->life = engine->life;
    // Takes the wave bank's own token, so destroying that bank also stops the use of this one and
    // its cues.
    bank->wavesLife = waves->own;
    if (FACTAudioEngine_CreateSoundBank(engine->fact, image, static_cast<uint32_t>(size), 0, 0, &bank->fact) != 0)
      return nullptr;
    return bank.release();
  }
  void DestroySoundBank(SoundBank* bank) override {
    if (!bank) return;
    *bank->own = false;
    // Alive would be too strict here: with the wave bank gone, the library still holds the sound
    // bank, and it must be destroyed. Only the engine's end removes it beforehand.
    if (*bank->life) FACTSoundBank_Destroy(bank->fact);
    delete bank;
  }
  uint16_t CueIndex(SoundBank* bank, const char* name) override {
    return Alive(bank) && name ? FACTSoundBank_GetCueIndex(bank->fact, name) : kInvalidIndex;
  }
  // Returns a cue that is prepared but not yet playing. The offset in milliseconds is where its
  // playback is to begin.
  Cue* PrepareCue(SoundBank* bank, uint16_t index, uint32_t offsetMs) override {
    uint16_t count = 0;
    // The index is checked against the bank's count because it comes straight from the caller, and
    // kInvalidIndex from a failed CueIndex may be among the values.
    if (!Alive(bank) || FACTSoundBank_GetNumCues(bank->fact, &count) != 0 || index >= count) return nullptr;
    auto cue = std::make_unique<Cue>();
    // The cue takes over all three tokens, so it can be judged without reaching back to a bank
    // handle that may already be deleted.
    cue->life = bank->life;
    cue->bankLife = bank->own;
    cue->wavesLife = bank->wavesLife;
    if (FACTSoundBank_Prepare(bank->fact, index, 0, static_cast<int32_t>(offsetMs), &cue->fact) != 0 || !cue->fact)
      return nullptr;
    return cue.release();
  }
  bool CueState(Cue* cue, uint32_t* state) override { return Alive(cue) && FACTCue_GetState(cue->fact, state) == 0; }
  bool CuePlay(Cue* cue) override { return Alive(cue) && FACTCue_Play(cue->fact) == 0; }
  bool CueStop(Cue* cue) override { return Alive(cue) && FACTCue_Stop(cue->fact, FACT_FLAG_STOP_IMMEDIATE) == 0; }
  bool CuePause(Cue* cue, bool pause) override { return Alive(cue) && FACTCue_Pause(cue->fact, pause) == 0; }
  void CueDestroy(Cue* cue) override {
    if (!cue) return;
    // A cue whose engine or banks are gone was already freed by the library, so destroying it
    // again would touch freed memory. The handle is deleted in either case.
    if (Alive(cue)) FACTCue_Destroy(cue->fact);
    delete cue;
  }
  bool CueSetMatrix(Cue* cue, uint32_t src, uint32_t dst, const float* matrix) override {
    // Room for 16 coefficients, such as 2 source channels into 8 outputs. The copy is needed
    // because the library takes a pointer to non-const floats.
    float copy[16];
    if (!Alive(cue) || src * dst > 16) return false;
    std::copy(matrix, matrix + src * dst, copy);
    return FACTCue_SetMatrixCoefficients(cue->fact, src, dst, copy) == 0;
  }
  uint16_t CueVariableIndex(Cue* cue, const char* name) override {
    return Alive(cue) ? FACTCue_GetVariableIndex(cue->fact, name) : kInvalidIndex;
  }
  bool CueSetVariable(Cue* cue, uint16_t index, float value) override {
    // Lets a caller pass the result of CueVariableIndex without testing it first: an unknown
    // variable simply fails.
    return Alive(cue) && index != kInvalidIndex && FACTCue_SetVariable(cue->fact, index, value) == 0;
  }

  // Plays a WAV file by wrapping its samples in a bank built in memory and preparing that bank's
  // only wave.
  Wave* PrepareWaveFile(Engine* engine, const char* path) override {
    std::vector<uint8_t> bytes;
    BankWave source;
    if (!engine || !path || !ReadWhole(path, &bytes) || !ParseWav(bytes.data(), bytes.size(), &source)) return nullptr;
    auto wave = std::make_unique<Wave>();
    wave->life = engine->life;
    // A one-wave bank of its own: the library prepares no wave from a file.
    char name[32];
    // The counter gives each private bank a different name, the first being wavefile1.
    std::snprintf(name, sizeof name, "wavefile%u", ++m_waveFiles);
    source.name = "wave";
    wave->image = BuildWaveBank(name, {source}, false);
    // Takes the ordinary route, so the generated image passes the same checker as any other.
    wave->bank = CreateInMemoryWaveBank(engine, wave->image.data(), wave->image.size());
    if (!wave->bank) return nullptr;
    if (FACTWaveBank_Prepare(wave->bank->fact, 0, 0, 0, 0, &wave->fact) != 0 || !wave->fact) {
      // Must happen before the return, which destroys the wave handle and with it the image the
      // bank uses.
      DestroyWaveBank(wave->bank);
      return nullptr;
    }
    return wave.release();
  }
  bool GetWaveFileInfo(Wave* wave, WaveInfo* info) override {
    FACTWaveInstanceProperties props;
    if (!Alive(wave) || FACTWave_GetProperties(wave->fact, &props) != 0) return false;
    // The wave's name inside the private bank means nothing to a caller, so it is left empty.
    Fill(props.properties, "", info);
    return true;
  }
  bool WaveState(Wave* wave, uint32_t* state) override { return Alive(wave) && FACTWave_GetState(wave->fact, state) == 0; }
  bool WavePlay(Wave* wave) override { return Alive(wave) && FACTWave_Play(wave->fact) == 0; }
  bool WaveStop(Wave* wave) override { return Alive(wave) && FACTWave_Stop(wave->fact, FACT_FLAG_STOP_IMMEDIATE) == 0; }
  bool WavePause(Wave* wave, bool pause) override { return Alive(wave) && FACTWave_Pause(wave->fact, pause) == 0; }
  // Sets cents directly. A cue gets its pitch through the SetPitch variable and the curve in the
  // settings instead, which a bare wave does not go through.
  bool WaveSetPitch(Wave* wave, float factor) override {
    return Alive(wave) && FACTWave_SetPitch(wave->fact, PitchFactorToCents(factor)) == 0;
  }
  bool WaveSetMatrix(Wave* wave, uint32_t src, uint32_t dst, const float* matrix) override {
    float copy[16];
    if (!Alive(wave) || src * dst > 16) return false;
    std::copy(matrix, matrix + src * dst, copy);
    return FACTWave_SetMatrixCoefficients(wave->fact, src, dst, copy) == 0;
  }
  // Order matters: the wave, then its bank, and last the handle that owns the image. After an
  // engine shutdown the library calls are skipped and only our own objects are freed.
  void WaveDestroy(Wave* wave) override {
    if (!wave) return;
    if (Alive(wave)) FACTWave_Destroy(wave->fact);
    DestroyWaveBank(wave->bank);
    delete wave;
  }

  // Fills the 20-byte handle that Calculate3D needs, so it has to succeed first.
  bool Init3D(Engine* engine, uint8_t handle[20]) override {
    return engine && FACT3DInitialize(engine->fact, handle) == 0;
  }
  // Translates our listener and emitter into F3DAudio's structures. The cone and curves are locals
  // the emitter points at, valid only for this call.
  void Calculate3D(const uint8_t handle[20], const Listener3D& l, const Emitter3D& e, Dsp3D* dsp) override {
    auto v = [](const Vec3& a) { return F3DAUDIO_VECTOR{a.x, a.y, a.z}; };
    F3DAUDIO_LISTENER listener = {};
    listener.OrientFront = v(l.front);
    listener.OrientTop = v(l.top);
    listener.Position = v(l.position);
    listener.Velocity = v(l.velocity);
    F3DAUDIO_CONE cone = {};
    cone.InnerAngle = e.innerAngle;
    cone.OuterAngle = e.outerAngle;
    cone.InnerVolume = e.innerVolume;
    cone.OuterVolume = e.outerVolume;
    // Distances on the curve are fractions of the distance scaler. With a scaler of 50, the volume
    // falls in a straight line from its value at the listener to half of that at 25 and to silence
    // at 50.
    F3DAUDIO_DISTANCE_CURVE_POINT volumePoints[2] = {{0.0f, e.volumeCurveAtZero}, {1.0f, 0.0f}};
    F3DAUDIO_DISTANCE_CURVE_POINT lfePoints[2] = {{e.lfeCurve[0][0], e.lfeCurve[0][1]}, {e.lfeCurve[1][0], e.lfeCurve[1][1]}};
    F3DAUDIO_DISTANCE_CURVE volumeCurve = {volumePoints, 2}, lfeCurve = {lfePoints, 2};
    F3DAUDIO_EMITTER emitter = {};
    emitter.pCone = &cone;
    emitter.OrientFront = v(e.front);
    emitter.OrientTop = v(e.top);
    emitter.Position = v(e.position);
    emitter.Velocity = v(e.velocity);
    emitter.ChannelCount = e.channels;
    emitter.pVolumeCurve = &volumeCurve;
    emitter.pLFECurve = &lfeCurve;
    emitter.CurveDistanceScaler = e.curveDistanceScaler;
    emitter.DopplerScaler = e.dopplerScaler;
    F3DAUDIO_DSP_SETTINGS settings = {};
    settings.pMatrixCoefficients = dsp->matrix;
    settings.SrcChannelCount = dsp->srcChannels;
    settings.DstChannelCount = dsp->dstChannels;
    // The limit is the 16 coefficients allowed for the matrix. On refusal the caller's structure
    // keeps its former values.
    if (dsp->srcChannels * dsp->dstChannels > 16 || dsp->srcChannels == 0 || dsp->dstChannels == 0) return;
    FACT3DCalculate(const_cast<uint8_t*>(handle), &listener, &emitter, &settings);
    // The matrix was written in place through the pointer above; these three results have to be
    // copied back.
    dsp->dopplerFactor = settings.DopplerFactor;
    dsp->emitterToListenerAngle = settings.EmitterToListenerAngle;
    dsp->emitterToListenerDistance = settings.EmitterToListenerDistance;
  }

 private:
  // The engine plays on an output of our own making, so that streamed
  // voices can share it.
  // The engine mixes into a mastering voice of the channels asked for (the
  // speaker setting's), so that matrices, the 3D channel mask and the final
  // mix agree; the output converts when it has fewer. FACT owns the voice
  // once it has started. Without such a voice FACT makes its own.
  static FACTAudioEngine* Start(const void* settings, size_t size, uint32_t lookAheadMs, uint32_t channels,
                                FAudio** audio, FAudioMasteringVoice** masterOut) {
    FACTAudioEngine* fact = nullptr;
    *masterOut = nullptr;
    detail::QuietSoundSystemErrors();
    // Drops an output left over from an earlier attempt before the pointer is overwritten.
    if (*audio) FAudio_Release(*audio);
    *audio = nullptr;
    if (FAudioCreate(audio, 0, FAUDIO_DEFAULT_PROCESSOR) != 0) {
      *audio = nullptr;
      return nullptr;
    }
    if (FACTCreateEngine(0, &fact) != 0 || !fact) {
      FAudio_Release(*audio);
      *audio = nullptr;
      return nullptr;
    }
    FAudioMasteringVoice* master = nullptr;
    // Falling back here costs streamed voices, reverb and mix figures, but the engine itself can
    // still start.
    if (channels < 1 || channels > 8 ||
        FAudio_CreateMasteringVoice(*audio, &master, channels, FAUDIO_DEFAULT_SAMPLERATE, 0, 0, nullptr) != 0) {
      // FACT makes an output of its own; streamed voices have none then.
      master = nullptr;
      FAudio_Release(*audio);
      *audio = nullptr;
    }
    FACTRuntimeParameters params = {};
    params.lookAheadTime = lookAheadMs;
    params.pGlobalSettingsBuffer = const_cast<void*>(settings);
    params.globalSettingsBufferSize = static_cast<uint32_t>(size);
    // Output and voice are handed over together or are both null, in which case FACT creates its
    // own.
    params.pXAudio2 = *audio;
    params.pMasteringVoice = master;
    if (FACTAudioEngine_Initialize(fact, &params) != 0) {
      // Handed our voice and output, the engine fails before it takes them.
      FACTAudioEngine_Release(fact);
      // The voice lives on the output, so it goes first.
      if (master) FAudioVoice_DestroyVoice(master);
      if (*audio) FAudio_Release(*audio);
      *audio = nullptr;
      return nullptr;
    }
    // The engine took our reference to the output: it releases it when it
    // shuts down. Ours stays a borrowed pointer for the streamed voices.
    *masterOut = master;
    return fact;
  }

  // ---- reverberation: one reverb effect on the mastering voice, made the
  // first time it is asked for and switched off rather than removed.
  bool SetReverb(Engine* engine, const Reverb* reverb) override {
    // No mastering voice of ours means that FACT made its own, and there is nothing to attach an
    // effect to.
    if (!engine || !engine->master) return false;
    // A null request means off. The effect stays in the chain, so switching it on again needs no
    // new one; asking twice does nothing more.
    if (!reverb) {
      if (engine->reverbOn && FAudioVoice_DisableEffect(engine->master, 0, FAUDIO_COMMIT_NOW) != 0) return false;
      engine->reverbOn = false;
      return true;
    }
    if (!engine->reverbChain) {
      FAudioVoiceDetails details = {};
      FAudioVoice_GetVoiceDetails(engine->master, &details);
      // The effect reverberates one or two channels in place; a wider
      // output stays dry.
      if (details.InputChannels < 1 || details.InputChannels > 2) return false;
      FAPO* effect = nullptr;
      if (FAudioCreateReverb(&effect, 0) != 0 || !effect) return false;
      FAudioEffectDescriptor descriptor = {};
      descriptor.pEffect = effect;
      // The effect starts disabled, so nothing is heard with its default settings before the
      // caller's are in place.
      descriptor.InitialState = 0;
      descriptor.OutputChannels = details.InputChannels;
      FAudioEffectChain chain = {1, &descriptor};
      const bool chained = FAudioVoice_SetEffectChain(engine->master, &chain) == 0;
      effect->Release(effect);  // the voice holds its own reference
      // The flag stays false, so the next request tries to build the chain again.
      if (!chained) return false;
      engine->reverbChain = true;
    }
    const FAudioFXReverbParameters params = NativeReverb(*reverb);
    // Parameters go in before the effect is enabled. If it is already on, this alone changes the
    // sound.
    if (FAudioVoice_SetEffectParameters(engine->master, 0, &params, sizeof params, FAUDIO_COMMIT_NOW) != 0)
      return false;
    if (!engine->reverbOn && FAudioVoice_EnableEffect(engine->master, 0, FAUDIO_COMMIT_NOW) != 0) return false;
    engine->reverbOn = true;
    return true;
  }
  static float Within(float v, float lo, float hi, float otherwise) {
    return v >= lo ? (v <= hi ? v : hi) : (v < lo ? lo : otherwise);  // NaN takes `otherwise`
  }
  // Limits the caller's values to the ranges FAudio accepts and gives the remaining fields its
  // defaults. A wet share of 150 becomes the maximum, for example, and a NaN takes the last
  // argument of Within.
  static FAudioFXReverbParameters NativeReverb(const Reverb& r) {
    FAudioFXReverbParameters p = {};
    p.WetDryMix = Within(r.wetPercent, FAUDIOFX_REVERB_MIN_WET_DRY_MIX, FAUDIOFX_REVERB_MAX_WET_DRY_MIX, 0.0f);
    // The delays are unsigned, so only the upper end needs a limit.
    p.ReflectionsDelay = std::min<uint32_t>(r.reflectionsDelayMs, FAUDIOFX_REVERB_MAX_REFLECTIONS_DELAY);
    p.ReverbDelay = static_cast<uint8_t>(std::min<uint32_t>(r.reverbDelayMs, FAUDIOFX_REVERB_MAX_REVERB_DELAY));
    p.RearDelay = FAUDIOFX_REVERB_DEFAULT_REAR_DELAY;
    p.PositionLeft = p.PositionRight = FAUDIOFX_REVERB_DEFAULT_POSITION;
    p.PositionMatrixLeft = p.PositionMatrixRight = FAUDIOFX_REVERB_DEFAULT_POSITION_MATRIX;
    p.EarlyDiffusion = FAUDIOFX_REVERB_DEFAULT_EARLY_DIFFUSION;
    p.LateDiffusion = FAUDIOFX_REVERB_DEFAULT_LATE_DIFFUSION;
    p.LowEQGain = FAUDIOFX_REVERB_DEFAULT_LOW_EQ_GAIN;
    p.LowEQCutoff = FAUDIOFX_REVERB_DEFAULT_LOW_EQ_CUTOFF;
    p.HighEQGain = FAUDIOFX_REVERB_DEFAULT_HIGH_EQ_GAIN;
    p.HighEQCutoff = FAUDIOFX_REVERB_DEFAULT_HIGH_EQ_CUTOFF;
    p.RoomFilterFreq = FAUDIOFX_REVERB_DEFAULT_ROOM_FILTER_FREQ;
    p.RoomFilterMain = FAUDIOFX_REVERB_DEFAULT_ROOM_FILTER_MAIN;
    p.RoomFilterHF = Within(r.highCutDb, FAUDIOFX_REVERB_MIN_ROOM_FILTER_HF, FAUDIOFX_REVERB_MAX_ROOM_FILTER_HF, 0.0f);
    p.ReflectionsGain = Within(r.reflectionsGainDb, FAUDIOFX_REVERB_MIN_REFLECTIONS_GAIN,
                               FAUDIOFX_REVERB_MAX_REFLECTIONS_GAIN, 0.0f);
    p.ReverbGain = Within(r.reverbGainDb, FAUDIOFX_REVERB_MIN_REVERB_GAIN, FAUDIOFX_REVERB_MAX_REVERB_GAIN, 0.0f);
    // The upper limit of 30 seconds is set here, not taken from a library constant.
    p.DecayTime = Within(r.decaySeconds, FAUDIOFX_REVERB_MIN_DECAY_TIME, 30.0f, 1.0f);
    p.Density = Within(r.density, FAUDIOFX_REVERB_MIN_DENSITY, FAUDIOFX_REVERB_MAX_DENSITY, 100.0f);
    p.RoomSize = Within(r.roomSize, FAUDIOFX_REVERB_MIN_ROOM_SIZE, FAUDIOFX_REVERB_MAX_ROOM_SIZE, 100.0f);
    return p;
  }

  // ---- streamed voices
  StreamVoice* CreateStreamVoice(Engine* engine, uint32_t sampleRate, uint32_t channels) override {
    // The shared output is missing when FACT made its own, and then no voice can be created.
    if (!engine || !engine->audio || channels < 1 || channels > 2 || sampleRate < 1000 || sampleRate > 200000)
      return nullptr;
    auto stream = std::make_unique<StreamVoice>();
    FAudioWaveFormatEx format = {};
    format.wFormatTag = FAUDIO_FORMAT_PCM;
    format.nChannels = static_cast<uint16_t>(channels);
    format.nSamplesPerSec = sampleRate;
    format.wBitsPerSample = 16;
    // Bytes per frame: stereo has 4, which at 44100 Hz makes 176400 bytes a second.
    format.nBlockAlign = static_cast<uint16_t>(2 * channels);
    format.nAvgBytesPerSec = sampleRate * format.nBlockAlign;
    if (FAudio_CreateSourceVoice(engine->audio, &stream->voice, &format, 0, FAUDIO_DEFAULT_FREQ_RATIO, nullptr,
                                 nullptr, nullptr) != 0)
      return nullptr;
    stream->engine = engine;
    stream->channels = channels;
    // Once listed, the voice is destroyed with the engine if its owner has not done so earlier. It
    // is created stopped; StreamRun starts it.
    std::lock_guard<std::mutex> lock(engine->streamsLock);
    engine->streams.push_back(stream.get());
    return stream.release();
  }
  // Copies the samples, so the caller may reuse its memory at once, and queues the copy behind
  // those already waiting.
  bool StreamSubmit(StreamVoice* stream, const int16_t* samples, uint32_t frames) override {
    if (!stream || !samples || frames == 0) return false;
    std::lock_guard<std::mutex> lock(stream->lock);
    if (!stream->voice) return false;
    // Finished copies are freed here, on the next submission, which keeps a steadily fed stream
    // from growing without end.
    DropPlayed(stream);
    stream->buffers.emplace_back(samples, samples + size_t(frames) * stream->channels);
    FAudioBuffer buffer = {};
    buffer.AudioBytes = static_cast<uint32_t>(stream->buffers.back().size() * 2);
    // Points into our own copy, which stays where it is while other buffers join or leave the
    // deque.
    buffer.pAudioData = reinterpret_cast<const uint8_t*>(stream->buffers.back().data());
    if (FAudioSourceVoice_SubmitSourceBuffer(stream->voice, &buffer, nullptr) != 0) {
      // The voice did not take the buffer, so its copy must go too; DropPlayed relies on the deque
      // matching the voice's queue.
      stream->buffers.pop_back();
      return false;
    }
    return true;
  }
  uint32_t StreamQueued(StreamVoice* stream) override {
    if (!stream) return 0;
    std::lock_guard<std::mutex> lock(stream->lock);
    if (!stream->voice) return 0;
    FAudioVoiceState state;
    FAudioSourceVoice_GetState(stream->voice, &state, 0);
    return state.BuffersQueued;
  }
  uint64_t StreamPlayedFrames(StreamVoice* stream) override {
    if (!stream) return 0;
    std::lock_guard<std::mutex> lock(stream->lock);
    if (!stream->voice) return 0;
    FAudioVoiceState state;
    FAudioSourceVoice_GetState(stream->voice, &state, 0);
    // The library's count goes on across flushes. If 48000 frames have played in all and the last
    // flush came at 30000, the answer is 18000.
    return state.SamplesPlayed - stream->flushedAt;
  }
  bool StreamRun(StreamVoice* stream, bool run) override {
    if (!stream) return false;
    std::lock_guard<std::mutex> lock(stream->lock);
    if (!stream->voice) return false;
    return (run ? FAudioSourceVoice_Start(stream->voice, 0, 0) : FAudioSourceVoice_Stop(stream->voice, 0, 0)) == 0;
  }
  // Discards waiting buffers and starts the played count anew. Our copies are kept, since the
  // voice may still hold the one it is playing; a later StreamSubmit frees them.
  bool StreamFlush(StreamVoice* stream) override {
    if (!stream) return false;
    std::lock_guard<std::mutex> lock(stream->lock);
    if (!stream->voice) return false;
    const bool ok = FAudioSourceVoice_FlushSourceBuffers(stream->voice) == 0;
    FAudioVoiceState state;
    FAudioSourceVoice_GetState(stream->voice, &state, 0);
    stream->flushedAt = state.SamplesPlayed;
    return ok;
  }
  bool StreamSetVolume(StreamVoice* stream, float gain) override {
    // Written so that NaN fails along with negative gains. Values above 1 are lowered to 1 instead
    // of refused.
    if (!stream || !(gain >= 0.0f)) return false;
    std::lock_guard<std::mutex> lock(stream->lock);
    return stream->voice && FAudioVoice_SetVolume(stream->voice, std::min(gain, 1.0f), 0) == 0;
  }
  // Works whether or not the engine is still there, because DestroyEngine clears the voice's
  // engine pointer.
  void DestroyStreamVoice(StreamVoice* stream) override {
    if (!stream) return;
    Engine* engine = nullptr;
    {
      // The lock is held only to copy the pointer. DestroyEngine takes the list's lock first and
      // the voice's second, so holding this one while waiting for the list could deadlock.
      std::lock_guard<std::mutex> lock(stream->lock);
      engine = stream->engine;
    }
    if (engine) {
      std::lock_guard<std::mutex> lock(engine->streamsLock);
      engine->streams.erase(std::remove(engine->streams.begin(), engine->streams.end(), stream), engine->streams.end());
    }
    {
      std::lock_guard<std::mutex> lock(stream->lock);
      // Waits for the output to let go of the voice's buffers.
      if (stream->voice) FAudioVoice_DestroyVoice(stream->voice);
      stream->voice = nullptr;
    }
    // The last lock has been released by now, as it must be, since the mutex is part of the object
    // being deleted.
    delete stream;
  }
  // Expects the voice to exist and its lock to be held. Buffers finish in the order they were
  // queued, so the surplus over the voice's count is at the front: with 5 held and 3 queued, the 2
  // oldest go. The flag leaves out the sample count, which is not needed here.
  static void DropPlayed(StreamVoice* stream) {
    FAudioVoiceState state;
    FAudioSourceVoice_GetState(stream->voice, &state, FAUDIO_VOICE_NOSAMPLESPLAYED);
    while (stream->buffers.size() > state.BuffersQueued) stream->buffers.pop_front();
  }
  static void Fill(const FACTWaveProperties& props, const std::string& name, WaveInfo* info) {
    // Clears the whole structure first, so no field or tail of the name is left undefined; a long
    // name is cut to fit, terminator included.
    std::memset(info, 0, sizeof *info);
    std::snprintf(info->name, sizeof info->name, "%s", name.c_str());
    info->sampleRate = props.format.nSamplesPerSec;
    info->channels = props.format.nChannels;
    info->durationSamples = props.durationInSamples;
    info->loopStart = props.loopRegion.dwStartSample;
    info->loopLength = props.loopRegion.dwTotalSamples;
    info->streaming = props.streaming != 0;
  }

  // Counts the wave files prepared so far, only to number their private banks.
  unsigned m_waveFiles = 0;
};

FactLayer g_factLayer;
// Borrowed, not owned: whoever installs a layer must keep it alive while it is in use.
IAudioLayer* g_layer = nullptr;

}  // namespace

// Falls back to the FACT layer when none is installed, so SetLayer(nullptr) restores it. The
// pointer has no lock, so it should be changed before other threads call in.
IAudioLayer& Layer() { return g_layer ? *g_layer : g_factLayer; }
void SetLayer(IAudioLayer* layer) { g_layer = layer; }

}  // namespace pl::audio
