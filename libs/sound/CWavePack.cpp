/*
 * Builds a wave list from an XML tree and ties it to an engine wave bank. Load stores the path,
 * has ReadWaves fill the record array, then opens the bank from the same path and looks up each
 * record's first engine wave by resource name. Records come before the bank, so when the bank
 * fails they stay readable through GetWave while IsLoaded stays false. Load needs a fresh object,
 * since ReadWaves allocates the array and counts on from m_iWaves.
 */
#include "libs/sound/CWavePack.h"

#include <cstring>
#include <new>

#include "engine/runtime/AudioDevice.h"
#include "engine/runtime/Wave.h"
#include "libs/sound/CKD_AudioManager.h"
#include "libs/sound/SoundReport.h"
#include "libs/xmllib/XmlFile.h"

namespace {

// Returns e itself when it is already an element, so a caller that wants to advance must pass
// m_poNext; null means the end of the siblings.
CKD_AbsXmlElement* WavePackNextElement(CKD_AbsXmlElement* e) {
  while (e && !e->IsElement()) e = e->m_poNext;
  return e;
}

// A null or nameless element counts as a mismatch, which lets empty field slots be tested without
// a separate check.
bool WavePackNameIs(CKD_AbsXmlElement* e, const char* name) {
  const char* n = e ? e->GetNameA() : nullptr;
  return n && std::strcmp(n, name) == 0;
}

// The element's text, or false when it does not fit the field.
bool WavePackText(CKD_AbsXmlElement* e, char* out, unsigned capacity) {
  out[0] = 0;
  const char* text = e->GetStringA();
  // A missing text is a valid empty value; only one that does not fit fails.
  if (!text) return true;
  return SoundLib::CopyName(out, capacity, text);
}

// The index here is also the index into ReadWaves' field array, so the order is part of the file
// format.
const char* const kWaveChildren[5] = {"szResourceName", "szFileName", "fAttenuator", "iCategory", "bIs3D"};

}  // namespace

CWavePack::~CWavePack() {
  if (m_poBank) {
    m_poBank->Close();
    m_poBank->Release();
  }
  // Only the first m_iWaves slots are filled; refused waves leave uninitialised slots between
  // m_iWaves and m_iCapacity.
  for (int32_t i = 0; i < m_iWaves; ++i) delete m_apWaves[i];
  delete[] m_apWaves;
}

WaveRecord* CWavePack::GetWave(int index) {
  if (index < 0 || index >= m_iWaves) {
    SoundLib::Report("CWavePack::GetWave", "invalid index");
    return nullptr;
  }
  return m_apWaves[index];
}

bool CWavePack::ReadWaves(const char* path, bool report) {
  CKD_XmlMng& xml = CKD_XmlMng::Instance();
  CKD_AbsXmlDoc* doc = xml.Open(path, false);
  if (!doc) {
    if (report) SoundLib::Report("CWavePack::Load", "could not open %s", path);
    return false;
  }
  if (!xml.Load(doc, false) || !doc->m_poRoot) {
    if (report) SoundLib::Report("CWavePack::Load", "could not Serialize %s", path);
    xml.Close(doc);
    return false;
  }
  CKD_AbsXmlElement* root = doc->m_poRoot;
  if (!WavePackNameIs(root, "WavePack")) SoundLib::Report("CWavePack::Load", "Not wavepack!");
  std::string folder(path);
  // Either slash ends the folder: "snd/menu.xml" gives "snd/", while a bare "menu.xml" gives an
  // empty prefix.
  const size_t cut = folder.find_last_of("\\/");
  folder = cut == std::string::npos ? std::string() : folder.substr(0, cut + 1);

  int32_t count = 0;
  // This count is an upper bound, because the second pass may refuse some of these elements.
  for (CKD_AbsXmlElement* w = WavePackNextElement(root->GetFirstChild()); w; w = WavePackNextElement(w->m_poNext))
    if (WavePackNameIs(w, "Wave")) ++count;
  m_apWaves = new (std::nothrow) WaveRecord*[count > 0 ? count : 1];
  if (!m_apWaves) {
    xml.Close(doc);
    return false;
  }
  m_iCapacity = count;

  for (CKD_AbsXmlElement* w = WavePackNextElement(root->GetFirstChild()); w; w = WavePackNextElement(w->m_poNext)) {
    if (!WavePackNameIs(w, "Wave")) continue;
    CKD_AbsXmlElement* field[6] = {};
    CKD_AbsXmlElement* c = WavePackNextElement(w->GetFirstChild());
    for (int i = 0; i < 6 && c; ++i, c = WavePackNextElement(c->m_poNext)) field[i] = c;
    // The first five values have no default: a wave without them in their
    // places would be half made, so it is left out.
    bool whole = true;
    // Every place is checked even after a mismatch, so one omission gives several reports: without
    // szFileName the later children move up and places 1 to 4 all fail.
    for (int i = 0; i < 5; ++i)
      if (!WavePackNameIs(field[i], kWaveChildren[i])) {
        SoundLib::Report("CWavePack::Load", "unsupported Tag %s", field[i] ? field[i]->GetNameA() : "(missing)");
        whole = false;
      }
    char resource[kTextField], file[kTextField], flag[16];
    if (whole && (!WavePackText(field[0], resource, kTextField) || !WavePackText(field[1], file, kTextField))) {
      SoundLib::Report("CWavePack::Load", "too long name");
      whole = false;
    }
    // A flag of 16 characters or more is treated as empty, which the next test refuses.
    if (whole && !WavePackText(field[4], flag, sizeof flag)) flag[0] = 0;
    if (whole && !SoundLib::SameName(flag, "true") && !SoundLib::SameName(flag, "false")) {
      SoundLib::Report("CWavePack::Load", "true or false");
      whole = false;
    }
    if (!whole) continue;
    auto* record = new (std::nothrow) WaveRecord();
    if (!record) continue;
    record->m_sResourceName = resource;
    record->m_sFileName = folder + file;
    record->m_fAttenuator = field[2]->GetFloat(1.0f);
    record->m_iCategory = field[3]->GetInt(0);
    record->m_b3D = SoundLib::SameName(flag, "true");
    int32_t channels = 1;
    if (field[5]) {
      if (WavePackNameIs(field[5], "uiChannelsCount"))
        channels = field[5]->GetInt(1);
      else
        SoundLib::Report("CWavePack::Load", "unsupported Tag %s", field[5]->GetNameA());
    }
    // A bad count costs only the extra channels, not the wave. The lower bound guarantees the slot
    // 0 that Load writes to.
    if (channels < 1 || channels > 8) {
      SoundLib::Report("CWavePack::Load", "wrong channel count %d", channels);
      channels = 1;
    }
    record->m_uChannels = static_cast<uint8_t>(channels);
    record->m_apWaves.assign(record->m_uChannels, nullptr);
    // The index advances only for accepted waves, so GetWave's indices have no gaps but may differ
    // from positions in the file.
    m_apWaves[m_iWaves++] = record;
  }
  xml.Close(doc);
  return true;
}

bool CWavePack::Load(const char* path, bool report) {
  if (!path) return false;
  if (!SoundLib::CopyName(m_szFileName, kNameField, path)) {
    SoundLib::Report("CWavePack::Load", "too long name");
    return false;
  }
  if (!ReadWaves(path, report)) return false;
  ORV::IAudioDevice* device = CKD_AudioManager::GetDevice();
  m_poBank = device ? device->CreateWaveBank() : nullptr;
  if (!m_poBank || !m_poBank->Open(ORV::TString<char>(path), false)) {
    if (m_poBank) m_poBank->Release();
    // Cleared so that the destructor does not close and release the bank a second time.
    m_poBank = nullptr;
    if (report) SoundLib::Report("CWavePack::Load", "could not open the wave bank of %s", path);
    return false;
  }
  for (int32_t i = 0; i < m_iWaves; ++i)
    m_apWaves[i]->m_apWaves[0] = m_poBank->GetWave(ORV::TString<char>(m_apWaves[i]->m_sResourceName.c_str()));
  m_bLoaded = true;
  return true;
}
