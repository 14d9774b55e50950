/*
 * Counts engine updates and, once a limit is reached, posts a close message to the engine's
 * window. FrameLimitOfProcess settles the limit from the environment or the process's own command
 * line, and the constructor takes it as a plain number, where 0 means no limit. Update does the
 * counting and calls Init itself if the engine has not done so.
 */
#include "gamelib/shell/FrameCountBehaviour.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/runtime/Engine.h"
#include "engine/render/WindowMessages.h"

namespace qrb {

namespace {

// The whole text must be a decimal number: "300" gives 300, while "300x" leaves end on the x and
// gives 0. The sign needs its own test because strtoull accepts "-1" and wraps it to a huge value.
uint64_t PositiveNumber(const char* text) {
  if (!text || !*text) return 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (*end || text[0] == '-') return 0;
  return value;
}

}  // namespace

uint64_t ParseFrameLimit(const char* environmentValue, const char* const* arguments, int count) {
  // A non-empty environment value decides alone: if it is malformed the answer is 0 and the
  // arguments are not searched.
  if (environmentValue && *environmentValue) return PositiveNumber(environmentValue);
  for (int i = 0; i + 1 < count; ++i)
    if (arguments[i] && std::strcmp(arguments[i], "--frames") == 0) return PositiveNumber(arguments[i + 1]);
  return 0;
}

uint64_t FrameLimitOfProcess() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<const char*> arguments;
  // The arguments lie one after another, each ended by a zero byte: "game", "--frames", "300"
  // start at 0, 5 and 14. The pointers lead into all, which must stay unchanged until the parse is
  // done.
  for (size_t start = 0; start < all.size();) {
    arguments.push_back(all.c_str() + start);
    start += std::strlen(all.c_str() + start) + 1;
  }
  return ParseFrameLimit(std::getenv("QRB09_EXIT_AFTER_FRAMES"), arguments.data(), static_cast<int>(arguments.size()));
}

CFrameCountBehaviour::CFrameCountBehaviour(ORV::IAllocator* allocator, uint64_t frameLimit)
    : IBehaviourBase(allocator), m_uFrameLimit(frameLimit), m_uFrames(0), m_bInitialized(false), m_bCloseAsked(false) {}

CFrameCountBehaviour::~CFrameCountBehaviour() {}

// The game's input devices, as the game registers them: the keyboard and
// the pads. Registering pads answers a failure by design (they have no
// device object), and a machine without pads is no reason to stop.
int32_t CFrameCountBehaviour::Init(ORV::CEngine* engine) {
  if (!engine) engine = m_pEngine;
  if (engine && !m_bInitialized) {
    engine->RegisterInputDevice(ORV::eEngineInputDevice_Keyboard);
    engine->RegisterInputDevice(ORV::eEngineInputDevice_Pads);
  }
  m_bInitialized = true;
  return 1;
}

int32_t CFrameCountBehaviour::Update(float, float) {
  if (!m_bInitialized) Init(m_pEngine);
  ++m_uFrames;
  // The flag is set only by a successful post, so a failed attempt is repeated on the next frame.
  if (m_uFrameLimit && m_uFrames >= m_uFrameLimit && !m_bCloseAsked && m_pEngine) {
    ORV::SEngineParams params;
    if (m_pEngine->GetEngineParameters(params) == ORV::eEngineResult_Success) {
      m_bCloseAsked = ORV::PostWindowMessage(params.window, ORV::kWM_Close, 0, 0);
      if (m_bCloseAsked)
        std::fprintf(stderr, "qrb2009: %llu frames run; closing\n", static_cast<unsigned long long>(m_uFrames));
    }
  }
  return 1;
}

int32_t CFrameCountBehaviour::Terminate() { return 1; }

int32_t CFrameCountBehaviour::GetInterface(const char*, void**) { return 0; }

ORV::Object::DeallocatorFunc CFrameCountBehaviour::GetDeallocatorFunc() const { return &Free; }

// The object lives in a block of the allocator CreateInterface was given.
void CFrameCountBehaviour::Free(const ORV::Object* object) {
  auto* self = const_cast<CFrameCountBehaviour*>(static_cast<const CFrameCountBehaviour*>(object));
  // The allocator is copied out first, since members may not be read after the destructor has run.
  ORV::IAllocator* allocator = self->m_pAllocator;
  self->~CFrameCountBehaviour();
  if (allocator) allocator->Dealloc(self, __FILE__, __LINE__, __func__, ORV::eAllocType_Object);
}

}  // namespace qrb
