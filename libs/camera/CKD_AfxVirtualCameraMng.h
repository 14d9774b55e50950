// CKD_AfxVirtualCameraMng: the after-effect virtual cameras. A virtual
// camera is a named bundle of after-effect settings (bloom with colour
// look-up, lens drops, depth of field, fog, motion blur, flare) for a
// weather and a context; it may inherit from another, and sets only the
// keys it names, so its ancestors' values show through. The manager loads
// them from after-effect scripts (and the parameter files they name), from
// the TV camera file's "Afx" elements, makes default ones, and writes a
// virtual camera with its ancestors into a camera's configuration.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <tuple>
#include <vector>

#include "libs/camera/CKD_AfterEffectsConfig.h"
#include "orv/GVector.h"

class CKD_AbsXmlElement;

namespace cameralib {

class CKD_AfxVirtualCameraMng {
 public:
  enum EGroup : int { GROUP_BLOOM, GROUP_DROPS, GROUP_DOF, GROUP_FOG, GROUP_MOTION_BLUR, GROUP_FLARE, eCount };
  enum EKind : int { KIND_BOOL, KIND_FLOAT, KIND_COLOUR, KIND_VECTOR };
  enum EWeather : int32_t { WEATHER_ANY, WEATHER_SUNNY, WEATHER_WET, WEATHER_CLOUDY, WEATHER_RAINY };
  enum EContext : int32_t { CONTEXT_ANY, CONTEXT_WARM_UP, CONTEXT_HIGHLIGHT, CONTEXT_REPLAY };
  // Parents are followed at most this deep (a loop in a script ends there).
  static constexpr int kMaxAncestry = 32;

  struct SKD_Value {
    bool m_bSet = false;
    bool m_bBool = false;
    float m_fFloat = 0.0f;
    uint32_t m_uColour = 0;
    ORV::GVector3 m_vVector{0.0f, 0.0f, 0.0f};
  };
  struct SKD_VirtualCamera {
    std::string m_sName;
    std::string m_sFileName;
    int32_t m_iWeather = WEATHER_ANY;
    int32_t m_iContext = CONTEXT_ANY;
    uint32_t m_uDisplayColour = 0;
    SKD_VirtualCamera* m_pParent = nullptr;
    std::string m_sParentName;
    std::string m_sTrackPath;
    // Current values per group, in the order of the group's key table.
    std::vector<SKD_Value> m_oVariantConfig[eCount];
    bool m_bDefaultForExtern = false;
    CKD_AfxVirtualCameraMng* m_pManager = nullptr;
  };

  CKD_AfxVirtualCameraMng();
  ~CKD_AfxVirtualCameraMng();
  CKD_AfxVirtualCameraMng(const CKD_AfxVirtualCameraMng&) = delete;
  CKD_AfxVirtualCameraMng& operator=(const CKD_AfxVirtualCameraMng&) = delete;

  // The most recently constructed manager (null once it is destroyed), or
  // the one that last called MakeLatest: the TV camera loader hands it the
  // cameras' virtual cameras.
  static CKD_AfxVirtualCameraMng* GetLatest();
  void MakeLatest();

  void SetWeather(const char* name);
  int32_t GetWeather() const { return m_iWeather; }
  void SetWeatherFilter(bool on) { m_bWeatherFilter = on; }
  void SetTrackFolder(const char* folder) { m_sTrackFolder = folder ? folder : ""; }

  bool LoadScript(const char* file, const char* baseFolder);
  void LoadFromScript(CKD_AbsXmlElement* root, const char* trackPath, const char* baseFolder);
  void CreateDefaults(const char* name);
  SKD_VirtualCamera* FindByName(const char* name);
  SKD_VirtualCamera* FindDefault();
  void ApplyTo(const SKD_VirtualCamera* entry, CKD_AfterEffectsConfig& config) const;
  void Clear();

  size_t GetCount() const { return m_oEntries.size(); }
  SKD_VirtualCamera* GetEntry(size_t i) { return i < m_oEntries.size() ? &m_oEntries[i] : nullptr; }
  // Sets a key of an entry from its text (the script's rules); false for a
  // key the group does not declare.
  bool SetKey(SKD_VirtualCamera& entry, int group, const char* key, const char* text);

  static const char* WeatherName(int32_t weather);
  static const char* ContextName(int32_t context);
  // The display colour of the n-th unnamed entry.
  static uint32_t DisplayColourFor(uint32_t n);

 private:
  SKD_VirtualCamera& NewEntry();
  void LoadVirtualCamera(CKD_AbsXmlElement* e, SKD_VirtualCamera* enclosing, const std::string& trackPath, int depth);
  void ReadGroups(CKD_AbsXmlElement* groups, SKD_VirtualCamera& entry, bool reportUnknown);
  bool ResolveFileName(const std::string& name, const char* baseFolder, std::string& path) const;
  void ApplyOne(const SKD_VirtualCamera& entry, CKD_AfterEffectsConfig& config) const;

  std::deque<SKD_VirtualCamera> m_oEntries;  // stable addresses for parent links
  std::vector<std::string> m_oFiles;
  std::string m_sTrackFolder;
  int32_t m_iWeather = WEATHER_SUNNY;
  bool m_bWeatherFilter = true;
};

// What WriteAfxScript writes for one virtual camera.
struct SKD_AfxScriptEntry {
  std::string m_sName;
  std::string m_sWeather;  // "Any", "Sunny", "Wet", "Cloudy", "Rainy"
  std::string m_sContext;  // "Any", "Warm up", "Highlight", "Replay"
  std::string m_sParentName;
  bool m_bDefaultForExtern = false;
  // (group, key, value text), e.g. ("Fog", "Density", "0.002").
  std::vector<std::tuple<std::string, std::string, std::string>> m_oKeys;
};

// The XML text of an after-effect script.
std::string WriteAfxScript(const std::vector<SKD_AfxScriptEntry>& entries);

}  // namespace cameralib
