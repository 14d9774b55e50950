#include "gamelib/shell/app/CKD_MenuScript.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

#include "engine/render/RenderDevice.h"
#include "gamelib/menus/front/CVOS_ZVStartView.h"
#include "gamelib/database/racekinds/CDB_AttractMode.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_QuickRace.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/roster/CDB_Track.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/database/racekinds/SKD_RaceTimeRecord.h"
#include "gamelib/database/telemetry/CDB_TelemetryMng.h"
#include "gamelib/hud/telemetry/CKD_TelemetryLap.h"
#include "gamelib/race/CAbsRace.h"
#include "gamelib/race/CRace.h"
#include "gamelib/race/SKD_RaceVehicleData.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/replay/CKD_VehicleReplay.h"
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"
#include "gamelib/shell/app/ShellReport.h"
#include "libs/genericlib/KDNarrowText.h"
#include "libs/plyxplayer/Z2dManager.h"
#include "libs/plyxplayer/ZCharacter.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZEditText.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZNavigationObj.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "libs/plyxplayer/ZText.h"
#include "libs/plyxplayer/ZTextEntry.h"
#include "orv/Report.h"
#include "pl/file.h"
#include "pl/gfx/device.h"
#include "pl/gfx/image.h"
#include "pl/gfx/input.h"
#include "pl/time.h"
#include "pl/utf16.h"

namespace {

// The longest wait a step may name (about an hour of frames at 60 Hz).
constexpr int kMenuScriptMaxFrames = 216000;

void SayScript(const char* what, const std::string& detail) {
  std::fprintf(stderr, "qrb2009: menu script: %s%s%s\n", what, detail.empty() ? "" : " ", detail.c_str());
}

// While a script runs, the reports of the engine and the game go to the
// log too: a script that stalls says why.
void MenuScriptReport(const char* text) {
  const size_t n = std::strlen(text);
  std::fprintf(stderr, "qrb2009: report: %s%s", text, n && text[n - 1] == '\n' ? "" : "\n");
}

void CollectTexts(CKD_ZFlashFile* movie, CKD_ZPlacedObj* object, std::vector<std::string>* out) {
  for (; object; object = object->GetNextSibling()) {
    if (!object->IsVisible()) continue;
    // Hidden by the page (an inactive widget) or not placed yet.
    CKD_ZCharacter* character = object->GetCharacter();
    if (character && character->GetType() == kCharText) {
      // A static text: its records, read in the current language.
      auto* text = static_cast<CKD_ZText*>(character);
      std::string line;
      for (unsigned i = 0; i < text->GetTextRecordCount(); ++i)
        if (const SKD_ZTextRecord* record = text->GetTextRecords(i); record && record->text)
          line += pl::ToUtf8(record->text);
      if (!line.empty()) out->push_back(std::string(object->GetName()) + ": " + line);
    }
    if (character && character->GetType() == kCharEditText) {
      // The text the object shows: its bound entry, else the movie's own.
      const char16_t* text = static_cast<CKD_ZEditText*>(character)->StringOf(object);
      if (text) out->push_back(std::string(object->GetName()) + ": " + pl::ToUtf8(text));
    }
    CollectTexts(movie, object->GetFirstChild(), out);
  }
}

// Lap A as the telemetry page reads it (its model: the recorded points in
// lap order), with the track it was ridden on.
std::string TelemetryLine() {
  CDB_TelemetryMng* telemetry = CDB_TelemetryMng::GetInstance();
  uint32_t count = 0;
  const SDB_TelemetrySample* samples = telemetry->GetSamplesA(&count);
  CKD_TelemetryLap lap;
  lap.Load(samples, count);
  const uint32_t used = lap.GetUsedCount();
  const float last = used ? CKD_TelemetryLap::Distance(lap.GetSample(used - 1)) : 0.0f;
  const CDB_Track* track = telemetry->GetRecordedTrack();
  char line[256];
  std::snprintf(line, sizeof line, "lap A %.3f s, %u of %u points, the last at %.3f, track %s",
                static_cast<double>(telemetry->m_fTimeA), used, count, static_cast<double>(last),
                track && track->m_pcMapName ? track->m_pcMapName : "none");
  return line;
}

// The next word as a whole number within [least, most].
bool ReadNumber(std::istringstream& words, long long least, long long most, int* out) {
  std::string word;
  if (!(words >> word)) return false;
  char* end = nullptr;
  const long long n = std::strtoll(word.c_str(), &end, 10);
  if (!end || *end || n < least || n > most) return false;
  *out = static_cast<int>(n);
  return true;
}

// The page's button of that name when it is shown and enabled: what a
// pointer's click presses.
CKD_ZNavigationObj* PressableButton(CKD_ZFlashFile* page, const std::string& name) {
  CKD_ZNavigationMng* navigation = page ? page->GetNavigation() : nullptr;
  CKD_ZNavigationObj* button = navigation ? navigation->GetFirst(navigation->CurrentBuffer()) : nullptr;
  while (button && !GenericLib::KDNamesEqual(button->GetName(), name.c_str())) button = button->m_poListNext;
  return button && button->IsAvailable() && button->IsEnabled() ? button : nullptr;
}

// How far a bike stands from its grid place, in metres; -1 without its
// physics.
float WayFromGrid(CKD_Vehicle* vehicle) {
  if (!vehicle || !vehicle->Physics()) return -1.0f;
  ORV::GVector3 grid, direction;
  vehicle->GetStartTransform(grid, direction);
  return (vehicle->Physics()->m_Body.m_vPosition - grid).Length();
}

}  // namespace

bool CKD_MenuScript::Parse(const std::string& text, std::vector<SStep>* steps, std::string* error) {
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    SStep step;
    std::string kind;
    if (!(words >> step.page)) continue;
    bool ok = true;
    if (step.page[0] == kOptionalMark) {
      step.optional = true;
      step.page.erase(0, 1);
      ok = !step.page.empty();
    }
    long frames = -1;
    std::string count;
    words >> count >> kind;
    char* end = nullptr;
    frames = std::strtol(count.c_str(), &end, 10);
    ok = ok && !count.empty() && end && !*end && frames >= 0 && frames <= kMenuScriptMaxFrames;
    step.frames = static_cast<int>(frames);
    if (kind == "key") {
      step.kind = kKey;
      ok = ok && static_cast<bool>(words >> step.argument);
    } else if (kind == "hold") {
      step.kind = kHold;
      ok = ok && static_cast<bool>(words >> step.argument) && ReadNumber(words, 1, kMenuScriptMaxFrames, &step.holdFrames);
    } else if (kind == "opponents") {
      step.kind = kOpponents;
      ok = ok && ReadNumber(words, 0, kMaxOpponents, &step.holdFrames);
    } else if (kind == "distance") {
      step.kind = kDistance;
      ok = ok && ReadNumber(words, 1, 100, &step.holdFrames);
    } else if (kind == "idle") {
      step.kind = kIdle;
      ok = ok && ReadNumber(words, 1, static_cast<long long>(CVOS_ZVStartView::kIdleLimit), &step.holdFrames);
    } else if (kind == "limit") {
      step.kind = kFrameLimit;
      ok = ok && ReadNumber(words, 1, kMenuScriptMaxFrames, &step.holdFrames);
    } else if (kind == "attract") {
      step.kind = kAttractSeed;
      ok = ok && ReadNumber(words, 0, 2147483647LL, &step.holdFrames);
    } else if (kind == "deadline") {
      step.kind = kDeadline;
      ok = ok && ReadNumber(words, 1, kMaxDeadlineSeconds, &step.holdFrames);
    } else if (kind == "race") {
      step.kind = kRace;
    } else if (kind == "autopilot") {
      step.kind = kAutopilot;
    } else if (kind == "telemetry") {
      step.kind = kTelemetry;
    } else if (kind == "png") {
      step.kind = kPng;
      ok = ok && static_cast<bool>(words >> step.argument);
    } else if (kind == "texts") {
      step.kind = kTexts;
    } else if (kind == "quit") {
      step.kind = kQuit;
    } else if (kind == "click") {
      step.kind = kClick;
      ok = ok && static_cast<bool>(words >> step.argument);
    } else if (kind == "sign") {
      step.kind = kSign;
      ok = ok && static_cast<bool>(words >> step.argument);
    } else {
      ok = false;
    }
    // A race state is a number of up to two digits, a lap count one of up
    // to three from 1, a way from the grid metres from 1 to 999.
    const struct {
      const char* prefix;
      size_t digits;
      int least;
    } numbered[] = {{kRacePrefix, 2, 0}, {kLapPrefix, 3, 1}, {kMovedPrefix, 3, 1}};
    for (const auto& kind : numbered) {
      const size_t n = std::strlen(kind.prefix);
      if (step.page.compare(0, n, kind.prefix) != 0) continue;
      ok = ok && step.page.size() > n && step.page.size() <= n + kind.digits &&
           step.page.find_first_not_of("0123456789", n) == std::string::npos &&
           std::atoi(step.page.c_str() + n) >= kind.least;
    }
    const size_t filePrefix = std::strlen(kFilePrefix);
    if (step.page.compare(0, filePrefix, kFilePrefix) == 0) ok = ok && step.page.size() > filePrefix;
    std::string extra;
    if (!ok || (words >> extra)) {
      if (error) *error = "line " + std::to_string(number) + ": " + line;
      return false;
    }
    steps->push_back(std::move(step));
  }
  return true;
}

CKD_MenuScript* CKD_MenuScript::FromEnvironment(CKD_ZPlayer* player) {
  const char* file = std::getenv("QRB09_MENU_SCRIPT");
  if (!file || !*file) return nullptr;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    SayScript("cannot read", file);
    return nullptr;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::vector<SStep> steps;
  std::string error;
  if (!Parse(text.str(), &steps, &error)) {
    SayScript("refused,", error);
    return nullptr;
  }
  SayScript("loaded,", std::to_string(steps.size()) + " steps");
  return new CKD_MenuScript(player, std::move(steps));
}

CKD_MenuScript::CKD_MenuScript(CKD_ZPlayer* player, std::vector<SStep> steps)
    : m_poPlayer(player), m_oSteps(std::move(steps)), m_iScriptStart(pl::PerfCounter()) {
  m_pfnPreviousReport = ORV::SetReportHandler(&MenuScriptReport);
  if (CKD_Z2dManager* world = m_poPlayer ? m_poPlayer->Get2dWorld() : nullptr)
    world->SetAfterDrawHook(&CKD_MenuScript::AfterDraw, this);
}

CKD_MenuScript::~CKD_MenuScript() {
  ORV::SetReportHandler(m_pfnPreviousReport);
  if (CKD_Z2dManager* world = m_poPlayer ? m_poPlayer->Get2dWorld() : nullptr) world->SetAfterDrawHook(nullptr, nullptr);
  for (const auto& held : m_oReleases) pl::gfx::PushInputKey(held.key.c_str(), false);
  for (const auto& held : m_oHeld) pl::gfx::PushInputKey(held.key.c_str(), false);
}

CKD_ZFlashFile* CKD_MenuScript::FindInputPage(const std::string& page) const {
  if (!m_poPlayer) return nullptr;
  CKD_ZMovieList& movies = m_poPlayer->GetMovieList();
  ORV::CGrowableArray<CKD_ZMovieList::SEntry>& list = movies.Update();
  for (unsigned i = 0; i < list.size(); ++i) {
    CKD_ZFlashFile* movie = list[i].movie;
    if (movie && movie->IsInputEnabled() && movie->IsViewInitialised() &&
        GenericLib::KDNamesEqual(movie->GetFileName(), page.c_str()))
      return movie;
  }
  return nullptr;
}

std::vector<std::string> CKD_MenuScript::MovieLines() const {
  std::vector<std::string> lines;
  if (!m_poPlayer) return lines;
  ORV::CGrowableArray<CKD_ZMovieList::SEntry>& list = m_poPlayer->GetMovieList().Update();
  for (unsigned i = 0; i < list.size(); ++i)
    if (const CKD_ZFlashFile* movie = list[i].movie)
      lines.push_back(std::string(movie->GetFileName()) + (movie->IsInputEnabled() ? " input on" : " input off") +
                      (movie->IsViewInitialised() ? ", view ready" : ", view not ready"));
  return lines;
}

std::vector<std::string> CKD_MenuScript::PageTexts(CKD_ZFlashFile* movie) {
  std::vector<std::string> texts;
  CKD_ZDisplayList* list = movie ? movie->GetDisplayList() : nullptr;
  if (list) CollectTexts(movie, list->GetUpdateRoot(), &texts);
  return texts;
}

std::vector<std::string> CKD_MenuScript::RaceLines() {
  std::vector<std::string> lines;
  const CAbsRace* race = GetRace();
  if (!race) {
    lines.emplace_back("none");
    return lines;
  }
  // Computer riders: entries neither a human's nor a peer's.
  int32_t computer = 0;
  for (int32_t i = 0; i < race->GetVehicleCount(); ++i)
    if (const SKD_RaceVehicleData* data = race->GetVData(i); data && data->m_poVehicle && !(data->m_uFlags & 0x3))
      ++computer;
  const SKD_RaceParameters* parameters = race->GetParameters();
  const char* map = parameters && parameters->m_poTrack && parameters->m_poTrack->m_pcMapName
                        ? parameters->m_poTrack->m_pcMapName
                        : "none";
  char line[200];
  std::snprintf(line, sizeof line, "state %d, clock %.2f s, %d laps, %d bikes, %d computer riders, track %.40s",
                race->GetRaceState(), static_cast<double>(race->GetRaceClock()), race->GetRaceLaps(),
                race->GetVehicleCount(), computer, map);
  lines.emplace_back(line);
  // The weather the race was built with (drawn already where the match
  // asked for a random one): copies of one online race must agree on it.
  if (parameters) {
    std::snprintf(line, sizeof line, "weather %d%s", parameters->m_iWeather, parameters->m_bWet ? ", wet" : "");
    lines.emplace_back(line);
  }
  for (int32_t i = 0; i < race->GetVehicleCount(); ++i) {
    const SKD_RaceVehicleData* data = race->GetVData(i);
    CKD_Vehicle* vehicle = data ? data->m_poVehicle : nullptr;
    const float way = WayFromGrid(vehicle);
    if (way < 0.0f) continue;
    const SKD_RaceTimeRecord* times = data->m_poTimes;
    std::snprintf(line, sizeof line, "bike %d%s: %.1f m from its grid place, %.1f m/s, %d laps, place %d%s", i,
                  data->IsLocalHuman() ? " (player)" : "", static_cast<double>(way),
                  static_cast<double>(vehicle->Physics()->m_State.m_fSpeed), times ? times->m_iLaps : 0,
                  times ? times->m_iPosition + 1 : 0, times && times->m_uFinished ? ", finished" : "");
    lines.emplace_back(line);
  }
  return lines;
}

int32_t CKD_MenuScript::LeadersLaps() {
  const CAbsRace* race = GetRace();
  int32_t most = 0;
  for (int32_t i = 0; race && i < race->GetVehicleCount(); ++i) {
    const SKD_RaceVehicleData* data = race->GetVData(i);
    if (data && data->m_poTimes && data->m_poTimes->m_iLaps > most) most = data->m_poTimes->m_iLaps;
  }
  return most;
}

float CKD_MenuScript::LeastWayFromGrid() {
  const CAbsRace* race = GetRace();
  const CKD_VehicleReplay* replay = race ? race->GetReplay() : nullptr;
  if (!race || (replay && replay->IsPlaying()) || race->GetRaceState() != 7) return -1.0f;
  float least = -1.0f;
  for (int32_t i = 0; i < race->GetVehicleCount(); ++i) {
    const SKD_RaceVehicleData* data = race->GetVData(i);
    const float way = WayFromGrid(data ? data->m_poVehicle : nullptr);
    if (way < 0.0f) continue;
    if (least < 0.0f || way < least) least = way;
  }
  return least;
}

void CKD_MenuScript::AfterDraw(void* user, ORV::CRenderDevice* device) {
  auto* self = static_cast<CKD_MenuScript*>(user);
  if (self) self->m_uDrawnFrames.fetch_add(1);
  if (!self || !self->m_bPngPending.load() || !device) return;
  const std::string file = self->m_strPngFile;
  pl::gfx::IDevice* native = device->GetNativeDevice();
  pl::gfx::ISurface* back = nullptr;
  pl::gfx::SurfaceDesc desc{};
  const bool sized = native && !pl::gfx::Failed(native->GetBackBuffer(0, 0, &back)) && back &&
                     !pl::gfx::Failed(back->GetDesc(&desc));
  pl::gfx::SafeRelease(back);
  pl::gfx::Image image;
  std::vector<uint8_t> png;
  bool written = false;
  if (sized && pl::gfx::ReadBackBufferImage(native, desc.width, desc.height, &image) &&
      !pl::gfx::Failed(pl::gfx::WriteImage(image, pl::gfx::ImageFileFormat::Png, &png))) {
    if (FILE* out = std::fopen(file.c_str(), "wb")) {
      written = std::fwrite(png.data(), 1, png.size(), out) == png.size();
      written = std::fclose(out) == 0 && written;
    }
  }
  SayScript(written ? "wrote" : "could not write (no pixels)", file);
  self->m_bPngPending.store(false);
}

bool CKD_MenuScript::Frame() {
  const int64_t now = pl::PerfCounter();
  for (auto* keys : {&m_oReleases, &m_oHeld})
    for (auto it = keys->begin(); it != keys->end();) {
      if (it->frames > 0) --it->frames;
      if (it->frames > 0 || now < it->until) {
        ++it;
        continue;
      }
      pl::gfx::PushInputKey(it->key.c_str(), false);
      it = keys->erase(it);
    }
  // A step waits for the keys of the last one to be let go.
  if (!m_oReleases.empty() || m_bPngPending.load() || m_uStep >= m_oSteps.size()) return false;
  if (m_iStepStart == 0) StartStep(m_uStep);
  const double frequency = static_cast<double>(pl::PerfFrequency());
  const double deadline = ScaledDeadlineSeconds(m_iDeadlineSeconds, m_uDrawnFrames.load(),
                                                static_cast<double>(pl::PerfCounter() - m_iScriptStart) / frequency);
  if (deadline > 0.0 && static_cast<double>(pl::PerfCounter() - m_iStepStart) > deadline * frequency) {
    // A page that never comes: the run ends with the step named rather
    // than waiting for an outside time limit.
    const SStep& late = m_oSteps[m_uStep];
    char waited[64];
    std::snprintf(waited, sizeof waited, "after %.0f s", deadline);
    SayScript("gave up", waited + std::string(" waiting for step ") + std::to_string(m_uStep + 1) + " on " +
                             late.page);
    for (const std::string& line : RaceLines()) SayScript("race", line);
    for (const std::string& line : MovieLines()) SayScript("movie", line);
    m_bGaveUp = true;
    m_uStep = m_oSteps.size();
    return true;
  }
  const SStep& step = m_oSteps[m_uStep];
  CKD_ZFlashFile* page = nullptr;
  const bool ready = IsStepPageReady(step, &page);
  const uint32_t drawn = m_uDrawnFrames.load();
  const bool newFrame = drawn != m_uSeenDrawnFrames;
  m_uSeenDrawnFrames = drawn;
  if (!ready) {
    m_iFramesOnPage = 0;
    // An optional step whose page has not come gives way as soon as the
    // page of the next step that is not optional is ready (the optional
    // steps between go one a frame, each saying so).
    size_t next = m_uStep + 1;
    while (next < m_oSteps.size() && m_oSteps[next].optional) ++next;
    CKD_ZFlashFile* nextPage = nullptr;
    if (step.optional && next < m_oSteps.size() && IsStepPageReady(m_oSteps[next], &nextPage)) {
      SayScript("skipped", step.page);
      StartStep(m_uStep + 1);
    }
    return false;
  }
  // Without a drawing hook (nothing drawn yet) every pass counts.
  if (drawn != 0 && !newFrame) return false;
  if (m_iFramesOnPage++ < step.frames) return false;
  StartStep(m_uStep + 1);
  switch (step.kind) {
    case kKey:
      if (pl::gfx::PushInputKey(step.argument.c_str(), true)) {
        m_oReleases.push_back({step.argument, kKeyHoldFrames,
                               pl::PerfCounter() + static_cast<int64_t>(kKeyTapSeconds * static_cast<double>(pl::PerfFrequency()))});
        SayScript("key", step.argument + " on " + step.page);
      } else {
        SayScript("cannot press", step.argument);
      }
      return false;
    case kHold:
      if (pl::gfx::PushInputKey(step.argument.c_str(), true)) {
        m_oHeld.push_back({step.argument, step.holdFrames, 0});
        SayScript("hold", step.argument + " for " + std::to_string(step.holdFrames) + " frames on " + step.page);
      } else {
        SayScript("cannot press", step.argument);
      }
      return false;
    case kRace: {
      for (const std::string& line : RaceLines()) SayScript("race", line);
      // The frames drawn and the wall time since the script began: two
      // race steps give the whole game's frame rate between them.
      char when[80];
      std::snprintf(when, sizeof when, "%u drawn, %.2f s", m_uDrawnFrames.load(),
                    static_cast<double>(pl::PerfCounter() - m_iScriptStart) / static_cast<double>(pl::PerfFrequency()));
      SayScript("frames", when);
      ORV::CFrameWorkStats& stats = ORV::CFrameWorkStats::Instance();
      if (stats.IsEnabled()) {
        ORV::CFrameWorkStats::SSnapshot now = stats.Snapshot();
        for (const std::string& line : ORV::CFrameWorkStats::PerFrameLines(m_oLastWork, now))
          SayScript("work per frame", line);
        m_oLastWork = std::move(now);
      }
      return false;
    }
    case kAutopilot: {
      CAbsRace* race = GetRace();
      if (race) race->SetAutopilot(true);
      SayScript(race ? "autopilot" : "no race for the autopilot", "");
      return false;
    }
    case kOpponents:
    case kDistance: {
      // The menus' quick race is either kind, the instant one among them.
      CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
      CDB_RaceMng* races = db ? db->m_poRaceMng : nullptr;
      bool set = false;
      CDB_QuickRace* const kinds[] = {races ? races->m_poQuickRace : nullptr,
                                      races ? races->m_poInstantRace : nullptr};
      const uint8_t value = static_cast<uint8_t>(step.holdFrames);
      for (CDB_QuickRace* quick : kinds)
        if (quick) (step.kind == kOpponents ? quick->m_uOpponents : quick->m_uLapsPercentage) = value, set = true;
      const std::string what = step.kind == kOpponents ? "opponents" : "distance";
      SayScript(set ? what.c_str() : ("cannot set " + what + " (no quick race)").c_str(), std::to_string(value));
      return false;
    }
    case kTelemetry:
      SayScript("telemetry", TelemetryLine());
      return false;
    case kFrameLimit:
      m_iFrameLimit = step.holdFrames;
      SayScript("frame limit", std::to_string(step.holdFrames) + " frames from here");
      return false;
    case kAttractSeed:
      CDB_AttractMode::SetSeed(step.holdFrames);
      SayScript("attract seed", std::to_string(step.holdFrames));
      return false;
    case kIdle:
      CVOS_ZVStartView::SetIdleLimit(static_cast<float>(step.holdFrames));
      SayScript("idle limit", std::to_string(step.holdFrames));
      return false;
    case kPng:
      m_strPngFile = step.argument;
      m_bPngPending.store(true);
      return false;
    case kTexts:
      SayScript("texts of", step.page);
      for (const std::string& t : PageTexts(page)) SayScript("text", t);
      return false;
    case kClick: {
      // As a pointer's click: the page's button of that name, which the
      // step waited for to show and be enabled.
      CKD_ZNavigationObj* button = PressableButton(page, step.argument);
      const bool pressable = button != nullptr;
      if (pressable) button->ChangeState(CKD_ZNavigationObj::kPressed);
      SayScript(pressable ? "click" : "cannot click", step.argument + " on " + step.page);
      return false;
    }
    case kSign: {
      // Written whole under another name first: the other copy never sees
      // the sign before it exists.
      const std::string partial = step.argument + ".part";
      FILE* out = std::fopen(partial.c_str(), "wb");
      bool made = out && std::fclose(out) == 0;
      made = made && std::rename(partial.c_str(), step.argument.c_str()) == 0;
      SayScript(made ? "sign" : "cannot make sign", step.argument);
      return false;
    }
    case kDeadline:
      m_iDeadlineSeconds = step.holdFrames;
      SayScript("deadline", std::to_string(step.holdFrames) + " s a step");
      return false;
    case kQuit:
      SayScript("quit", "");
      return true;
  }
  return false;
}

double CKD_MenuScript::ScaledDeadlineSeconds(int deadlineSeconds, uint32_t drawnFrames, double elapsedSeconds) {
  if (deadlineSeconds <= 0) return 0.0;
  // Too little drawn to tell a rate: loading draws few frames anyway.
  if (drawnFrames < 50 || elapsedSeconds <= 0.0) return deadlineSeconds;
  const double fps = static_cast<double>(drawnFrames) / elapsedSeconds;
  return deadlineSeconds * std::clamp(kDeadlineReferenceFps / fps, 1.0, 4.0);
}

void CKD_MenuScript::StartStep(size_t index) {
  m_uStep = index;
  m_iFramesOnPage = 0;
  m_iStepStart = pl::PerfCounter();
}

bool CKD_MenuScript::IsStepPageReady(const SStep& step, CKD_ZFlashFile** page) const {
  *page = nullptr;
  // A state or race step is on its "page" while the flow rests in that
  // state or the race is in that race state.
  const size_t statePrefix = std::strlen(kStatePrefix), racePrefix = std::strlen(kRacePrefix);
  const size_t filePrefix = std::strlen(kFilePrefix), lapPrefix = std::strlen(kLapPrefix);
  const bool stateStep = step.page.size() > statePrefix && step.page.compare(0, statePrefix, kStatePrefix) == 0;
  const bool raceStep = step.page.size() > racePrefix && step.page.compare(0, racePrefix, kRacePrefix) == 0;
  const bool lapStep = step.page.size() > lapPrefix && step.page.compare(0, lapPrefix, kLapPrefix) == 0;
  const bool fileStep = step.page.size() > filePrefix && step.page.compare(0, filePrefix, kFilePrefix) == 0;
  const size_t movedPrefix = std::strlen(kMovedPrefix);
  const bool movedStep = step.page.size() > movedPrefix && step.page.compare(0, movedPrefix, kMovedPrefix) == 0;
  if (step.page == "-") return true;
  // Every bike of the live race that far from its grid place: a condition
  // that comes however few frames the machine draws in the race.
  if (movedStep) return LeastWayFromGrid() >= static_cast<float>(std::atoi(step.page.c_str() + movedPrefix));
  if (fileStep) {
    pl::FileStatus sign;
    return pl::GetFileStatus(step.page.c_str() + filePrefix, &sign);
  }
  if (stateStep)
    return m_pfnState && GenericLib::KDNamesEqual(m_pfnState(m_pStateUser).c_str(), step.page.c_str() + statePrefix);
  if (raceStep) {
    // The live race only: a recording played back after the flag (the
    // highlights, a replay) runs through the race states again, and a
    // step meant for the race must not take it for the race.
    const CAbsRace* race = GetRace();
    const CKD_VehicleReplay* replay = race ? race->GetReplay() : nullptr;
    return race && !(replay && replay->IsPlaying()) &&
           std::to_string(race->GetRaceState()) == step.page.substr(racePrefix);
  }
  if (lapStep) return GetRace() && LeadersLaps() >= std::atoi(step.page.c_str() + lapPrefix);
  *page = FindInputPage(step.page);
  if (!*page) return false;
  // A key or a click waits for the page to answer it: a page whose
  // navigation is locked (its entry clip, a carousel turning) or suspended,
  // or whose view is not ready (a box camera walking), drops a press, as it
  // would a player's.
  if ((step.kind == kKey || step.kind == kHold || step.kind == kClick) && !(*page)->AnswersKeys()) return false;
  // A click waits, as a player would, for its button to show and be
  // enabled (a lobby's start button shows once every rider is ready).
  if (step.kind == kClick && !PressableButton(*page, step.argument)) return false;
  return true;
}
