/*
 * Drives the application from the engine's per-frame update and ends it after an optional number
 * of frames. The limit comes from the environment or the command line, and 0 means none. Update
 * moves the run state from created through initialised and running to exiting: it makes the
 * application, steps it, and after an exit request counts down before posting a close message to
 * the window. Terminate releases the application and may be called again, which the destructor
 * relies on.
 */
#include "gamelib/shell/AppBehaviour.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "engine/runtime/Engine.h"
#include "engine/render/WindowMessages.h"
#include "gamelib/shell/CQRB09App.h"

namespace qrb {

namespace {

// Answers 0 for null, empty or partly numeric text, so "12x" gives 0. The minus sign needs its own
// test because strtoull accepts it and would wrap "-1" to a huge value.
uint64_t PositiveNumber(const char* text) {
  if (!text || !*text) return 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (*end || text[0] == '-') return 0;
  return value;
}

}  // namespace

uint64_t ParseFrameLimit(const char* environmentValue, const char* const* arguments, int count) {
  // A non-empty environment value settles the matter even when malformed: "abc" gives 0 and the
  // arguments are not read.
  if (environmentValue && *environmentValue) return PositiveNumber(environmentValue);
  // Stopping one short keeps arguments[i + 1] in range, so a trailing "--frames" without a value
  // is ignored.
  for (int i = 0; i + 1 < count; ++i)
    if (arguments[i] && std::strcmp(arguments[i], "--frames") == 0) return PositiveNumber(arguments[i + 1]);
  return 0;
}

uint64_t FrameLimitOfProcess() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<const char*> arguments;
  // The arguments are separated by zero bytes, and the pointers refer into `all`, which must stay
  // unchanged until the parse is done. If the file cannot be read, the list is empty.
  for (size_t start = 0; start < all.size();) {
    arguments.push_back(all.c_str() + start);
    start += std::strlen(all.c_str() + start) + 1;
  }
  return ParseFrameLimit(std::getenv("QRB09_EXIT_AFTER_FRAMES"), arguments.data(), static_cast<int>(arguments.size()));
}

}  // namespace qrb

namespace ORV {

CAppBehaviour::CAppBehaviour(IAllocator* allocator, uint64_t frameLimit)
    : IBehaviourBase(allocator), m_uFrameLimit(frameLimit) {}

CAppBehaviour::~CAppBehaviour() { Terminate(); }

// The game's input devices, as the game registers them: the keyboard and
// the pads. Registering pads answers a failure by design (they have no
// device object), and a machine without pads is no reason to stop.
int32_t CAppBehaviour::Init(CEngine* engine) {
  if (!engine) engine = m_pEngine;
  // Update may call Init again, so the flag keeps the devices from being registered twice.
  if (engine && !m_bInputRegistered) {
    engine->RegisterInputDevice(eEngineInputDevice_Keyboard);
    engine->RegisterInputDevice(eEngineInputDevice_Pads);
    m_bInputRegistered = true;
  }
  if (m_iRunState == eRun_Created) m_iRunState = eRun_Initialised;
  return 1;
}

void CAppBehaviour::AskToClose() {
  // The flag is set only once the message is posted; until then each exiting update with the
  // countdown at 0 tries again.
  if (m_bCloseAsked || !m_pEngine) return;
  SEngineParams params;
  if (m_pEngine->GetEngineParameters(params) == eEngineResult_Success)
    m_bCloseAsked = PostWindowMessage(params.window, kWM_Close, 0, 0);
  if (m_bCloseAsked)
    std::fprintf(stderr, "qrb2009: %llu frames run; closing\n", static_cast<unsigned long long>(m_uFrames));
}

int32_t CAppBehaviour::Update(float, float elapsed) {
  if (m_iRunState == eRun_Created) Init(m_pEngine);
  ++m_uFrames;
  if (m_iRunState == eRun_Initialised) {
    m_poApp = new (std::nothrow) CQRB09App();
    if (!m_poApp || !m_poApp->Init(m_pEngine)) {
      std::fprintf(stderr, "qrb2009: the application could not be started\n");
      delete m_poApp;
      m_poApp = nullptr;
      m_iRunState = eRun_Exiting;
      AskToClose();
      return 1;
    }
    m_iRunState = eRun_Running;
  }
  if (m_iRunState == eRun_Running) {
    m_poApp->Frame(elapsed);
    // Frames are counted before this test, so a limit of 1 still runs one frame.
    if (m_uFrameLimit && m_uFrames >= m_uFrameLimit && !m_poApp->IsExitRequested()) m_poApp->RequestExit();
    if (m_poApp->IsExitRequested()) {
      m_poApp->AllowClose();
      m_iRunState = eRun_Exiting;
      m_iCountdown = kExitCountdown;
    }
    return 1;
  }
  if (m_iRunState == eRun_Exiting) {
    // The update that sets the countdown returns first, so a countdown of 3 would ask on the third
    // update after it.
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
  return 1;
}

int32_t CAppBehaviour::GetInterface(const char*, void**) { return 0; }

Object::DeallocatorFunc CAppBehaviour::GetDeallocatorFunc() const { return &Free; }

// The object lives in a block of the allocator CreateInterface was given.
void CAppBehaviour::Free(const Object* object) {
  auto* self = const_cast<CAppBehaviour*>(static_cast<const CAppBehaviour*>(object));
  // The allocator is read before the destructor ends the life of the member that holds it.
  IAllocator* allocator = self->m_pAllocator;
  self->~CAppBehaviour();
  if (allocator) allocator->Dealloc(self, __FILE__, __LINE__, __func__, eAllocType_Object);
}

}  // namespace ORV
