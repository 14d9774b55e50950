#include "gamelib/shell/app/AppBehaviour.h"

#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "engine/runtime/Engine.h"
#include "engine/render/WindowMessages.h"
#include "gamelib/shell/app/CGameToolInterface.h"
#include "gamelib/shell/app/CQRB09App.h"
#include "gamelib/shell/app/FatalError.h"
#include "gamelib/shell/app/GameArchives.h"
#include "gamelib/shell/app/IKD_LauncherSettings.h"
#include "gamelib/shell/app/ModuleRegistrations.h"
#include "gamelib/shell/adapters/ShellNeighbours.h"
#include "gamelib/shell/app/ShellReport.h"
#include "pl/display.h"
#include "pl/exit_code.h"

namespace qrb {

namespace {

uint64_t PositiveNumber(const char* text) {
  if (!text || !*text) return 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (*end || text[0] == '-') return 0;
  return value;
}

}  // namespace

uint64_t ParseFrameLimit(const char* environmentValue, const char* const* arguments, int count) {
  if (environmentValue && *environmentValue) return PositiveNumber(environmentValue);
  for (int i = 0; i + 1 < count; ++i)
    if (arguments[i] && std::strcmp(arguments[i], "--frames") == 0) return PositiveNumber(arguments[i + 1]);
  return 0;
}

uint64_t FrameLimitOfProcess() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<const char*> arguments;
  for (size_t start = 0; start < all.size();) {
    arguments.push_back(all.c_str() + start);
    start += std::strlen(all.c_str() + start) + 1;
  }
  return ParseFrameLimit(std::getenv("QRB09_EXIT_AFTER_FRAMES"), arguments.data(), static_cast<int>(arguments.size()));
}

}  // namespace qrb

namespace ORV {

// The module's registrations live as long as its behaviour: made before
// the engine can ask anything of it, removed after the application is gone.
CAppBehaviour::CAppBehaviour(IAllocator* allocator, uint64_t frameLimit)
    : IBehaviourBase(allocator), m_uFrameLimit(frameLimit) {
  Shell::AcquireModuleRegistrations();
}

CAppBehaviour::~CAppBehaviour() {
  Terminate();
  Shell::ReleaseModuleRegistrations();
}

// The game's input devices, as the game registers them: the keyboard and
// the pads. Registering pads answers a failure by design (they have no
// device object), and a machine without pads is no reason to stop.
int32_t CAppBehaviour::Init(CEngine* engine) {
  if (!engine) engine = m_pEngine;
  if (engine && !m_bInputRegistered) {
    engine->RegisterInputDevice(eEngineInputDevice_Keyboard);
    engine->RegisterInputDevice(eEngineInputDevice_Pads);
    m_bInputRegistered = true;
  }
  if (m_iRunState == eRun_Created) m_iRunState = eRun_Initialised;
  return 1;
}

void CAppBehaviour::AskToClose() {
  if (m_bCloseAsked || !m_pEngine) return;
  SEngineParams params;
  if (m_pEngine->GetEngineParameters(params) == eEngineResult_Success)
    m_bCloseAsked = PostWindowMessage(params.window, kWM_Close, 0, 0);
  if (m_bCloseAsked)
    std::fprintf(stderr, "qrb2009: %llu frames run; closing\n", static_cast<unsigned long long>(m_uFrames));
}

void CAppBehaviour::FailStart(const char* caption, const char* text) {
  pl::ShowMessageBox(caption, text);
  pl::SetExitCode(kExitStartFailed);
  m_oInstanceLock.Release();
  m_iRunState = eRun_Exiting;
  m_iCountdown = 0;
  AskToClose();
}

bool CAppBehaviour::TakeInstanceLock() {
  std::string folder;
  IKD_LauncherSettings* launcher = Shell::Neighbours().launcher;
  // Without a settings folder (a store never configured) there is nothing
  // to share with another copy.
  if (!launcher || !launcher->GetApplicationDataPath(&folder) || folder.empty()) return true;
  switch (m_oInstanceLock.Acquire(folder)) {
    case CKD_InstanceLock::eLock_Taken: return false;
    case CKD_InstanceLock::eLock_Unusable:
      // The saves will find the folder unusable too and offer to go on
      // without them; the game itself can run.
      Shell::Report("CAppBehaviour::TakeInstanceLock", "no instance lock in the settings folder");
      return true;
    default: return true;
  }
}

int32_t CAppBehaviour::Update(float, float elapsed) {
  if (m_iRunState == eRun_Created) Init(m_pEngine);
  ++m_uFrames;
  if (m_iRunState == eRun_Initialised) {
    if (!TakeInstanceLock()) {
      FailStart("Error", "Another Instance of Qrb09 is already running!");
      return 1;
    }
    // The game's data before anything reads it: without its archives the
    // game would run on without menus or tracks, and the player would
    // never learn why.
    std::string failed;
    if (!Shell::CheckGameArchives(Shell::kArchiveListFile, &failed)) {
      const std::string text = "The game's data file " + failed +
                               " is missing or damaged.\nPlease install the game again.";
      FailStart("Error", text.c_str());
      return 1;
    }
    m_poApp = new (std::nothrow) CQRB09App();
    if (!m_poApp || !m_poApp->Init(m_pEngine)) {
      delete m_poApp;
      m_poApp = nullptr;
      FailStart("qrb2009", "The game could not be started.");
      return 1;
    }
    m_iRunState = eRun_Running;
  }
  if (m_iRunState == eRun_Running) {
    m_poApp->Frame(elapsed);
    // Data that could not be read: the player learns which file, and the
    // game ends in order with a failure code rather than running on
    // without it.
    std::string fatal;
    if (Shell::TakeFatalError(&fatal) && !m_poApp->IsExitRequested()) {
      pl::ShowMessageBox("Error", Shell::FatalErrorMessage(fatal).c_str());
      pl::SetExitCode(kExitStartFailed);
      m_poApp->RequestExit();
    }
    // A menu script may set the frame limit from where it stands.
    if (const int frames = m_poApp->TakeFrameLimitRequest(); frames > 0) {
      m_uFrameLimit = m_uFrames + static_cast<uint64_t>(frames);
      std::fprintf(stderr, "qrb2009: frame limit %llu\n", static_cast<unsigned long long>(m_uFrameLimit));
    }
    if (m_uFrameLimit && m_uFrames >= m_uFrameLimit && !m_poApp->IsExitRequested()) m_poApp->RequestExit();
    if (m_poApp->IsExitRequested()) {
      m_poApp->AllowClose();
      m_iRunState = eRun_Exiting;
      m_iCountdown = kExitCountdown;
    }
    return 1;
  }
  if (m_iRunState == eRun_Exiting) {
    if (m_iCountdown > 0) --m_iCountdown;
    if (m_iCountdown == 0) AskToClose();
  }
  return 1;
}

int32_t CAppBehaviour::Terminate() {
  if (m_poApp) {
    m_poApp->Release();
    delete m_poApp;
    m_poApp = nullptr;
  }
  m_oInstanceLock.Release();
  return 1;
}

namespace {

bool SameNameAnyCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  return *a == *b;
}

}  // namespace

int32_t CAppBehaviour::GetInterface(const char* name, void** out) {
  if (!name || !out || !SameNameAnyCase(name, "gettoolinterface")) return 0;
  *out = CGameToolInterface::Instance();
  return 1;
}

Object::DeallocatorFunc CAppBehaviour::GetDeallocatorFunc() const { return &Free; }

// The object lives in a block of the allocator CreateInterface was given.
void CAppBehaviour::Free(const Object* object) {
  auto* self = const_cast<CAppBehaviour*>(static_cast<const CAppBehaviour*>(object));
  IAllocator* allocator = self->m_pAllocator;
  self->~CAppBehaviour();
  if (allocator) allocator->Dealloc(self, __FILE__, __LINE__, __func__, eAllocType_Object);
}

}  // namespace ORV
