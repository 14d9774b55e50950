// Window-system events as the platform hands them on: kinds, virtual keys,
// modifiers, buttons and positions.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include "pl/gfx/window.h"

namespace {

using pl::gfx::EventKind;
using pl::gfx::InputEvent;

// The first tests fill SDL events by hand and pass them straight to TranslateEvent, so they need
// no window and no running event system. The later ones go through the live queue: start the
// events, drain what is already waiting, push an event or raise a signal, poll, then stop. Signal
// handling belongs to the whole process, so the cases that could end it run in child processes and
// are judged by exit code.
SDL_Event Blank(uint32_t type) {
  SDL_Event e;
  // SDL_Event is a union; clearing all of it makes every field a test leaves alone read as zero.
  std::memset(&e, 0, sizeof e);
  e.type = type;
  return e;
}

// Only the keycode is filled in and the scancode stays zero, so these tests cover translation by
// keycode.
SDL_Event Key(SDL_Keycode key, bool down, uint16_t mod = 0, uint8_t repeat = 0) {
  SDL_Event e = Blank(down ? SDL_KEYDOWN : SDL_KEYUP);
  e.key.keysym.sym = key;
  e.key.keysym.mod = mod;
  e.key.repeat = repeat;
  return e;
}

TEST(WindowEvents, KeysBecomeVirtualKeyCodes) {
  // Letters change case on the way: SDLK_a is 0x61 and its virtual key is 'A', 0x41. Function and
  // keypad keys count up from a base, as F12 is 0x70 + 11 = 0x7B. Both Enter keys give 0x0D, and
  // left and right modifiers share one code.
  struct Case {
    SDL_Keycode key;
    uint32_t vk;
  } cases[] = {
      {SDLK_a, 'A'},        {SDLK_z, 'Z'},          {SDLK_0, '0'},        {SDLK_7, '7'},
      {SDLK_F1, 0x70},      {SDLK_F12, 0x7B},       {SDLK_KP_0, 0x60},    {SDLK_KP_9, 0x69},
      {SDLK_RETURN, 0x0D},  {SDLK_KP_ENTER, 0x0D},  {SDLK_ESCAPE, 0x1B},  {SDLK_SPACE, 0x20},
      {SDLK_LEFT, 0x25},    {SDLK_DOWN, 0x28},      {SDLK_RSHIFT, 0x10},  {SDLK_LCTRL, 0x11},
      {SDLK_RALT, 0x12},    {SDLK_DELETE, 0x2E},    {SDLK_PAGEUP, 0x21},  {SDLK_BACKSPACE, 0x08},
  };
  for (const Case& c : cases) {
    SDL_Event e = Key(c.key, true);
    InputEvent out;
    ASSERT_TRUE(pl::gfx::TranslateEvent(&e, &out)) << SDL_GetKeyName(c.key);
    EXPECT_EQ(out.kind, EventKind::KeyDown);
    EXPECT_EQ(out.key, c.vk) << SDL_GetKeyName(c.key);
  }
  // A key with no virtual key code here is refused rather than handed on with a made-up code.
  SDL_Event caps = Key(SDLK_CAPSLOCK, true);
  InputEvent out;
  EXPECT_FALSE(pl::gfx::TranslateEvent(&caps, &out));
}

TEST(WindowEvents, KeyModifiersAndRepeat) {
  InputEvent out;
  // The left and right variants fold into one bit for each modifier, so the side that was pressed
  // is lost.
  SDL_Event e = Key(SDLK_F4, true, KMOD_LALT | KMOD_RSHIFT, 1);
  ASSERT_TRUE(pl::gfx::TranslateEvent(&e, &out));
  EXPECT_EQ(out.modifiers, pl::gfx::kModAlt | pl::gfx::kModShift);
  EXPECT_TRUE(out.repeat);
  e = Key(SDLK_ESCAPE, false, KMOD_RCTRL);
  ASSERT_TRUE(pl::gfx::TranslateEvent(&e, &out));
  EXPECT_EQ(out.kind, EventKind::KeyUp);
  EXPECT_EQ(out.modifiers, pl::gfx::kModControl);
  EXPECT_FALSE(out.repeat);
}

TEST(WindowEvents, WindowEventsTable) {
  // The kind is compared only where reported is true; the Quit in the last row just fills the
  // field.
  struct Case {
    uint8_t event;
    bool reported;
    EventKind kind;
  } cases[] = {
      {SDL_WINDOWEVENT_CLOSE, true, EventKind::Close},
      {SDL_WINDOWEVENT_FOCUS_GAINED, true, EventKind::FocusGained},
      {SDL_WINDOWEVENT_FOCUS_LOST, true, EventKind::FocusLost},
      {SDL_WINDOWEVENT_MINIMIZED, true, EventKind::Minimized},
      {SDL_WINDOWEVENT_RESTORED, true, EventKind::Restored},
      {SDL_WINDOWEVENT_SIZE_CHANGED, true, EventKind::Resized},
      {SDL_WINDOWEVENT_MOVED, false, EventKind::Quit},
  };
  for (const Case& c : cases) {
    SDL_Event e = Blank(SDL_WINDOWEVENT);
    e.window.event = c.event;
    e.window.data1 = 800;
    e.window.data2 = 600;
    InputEvent out;
    ASSERT_EQ(pl::gfx::TranslateEvent(&e, &out), c.reported) << int(c.event);
    if (c.reported) {
      EXPECT_EQ(out.kind, c.kind) << int(c.event);
    }
    // A resize carries the new width in x and the new height in y, the fields that hold a position
    // in mouse events.
    if (c.kind == EventKind::Resized) {
      EXPECT_EQ(out.x, 800);
      EXPECT_EQ(out.y, 600);
    }
  }
  SDL_Event quit = Blank(SDL_QUIT);
  InputEvent out;
  ASSERT_TRUE(pl::gfx::TranslateEvent(&quit, &out));
  EXPECT_EQ(out.kind, EventKind::Quit);
}

TEST(WindowEvents, MouseButtonsAndMotion) {
  struct Case {
    uint8_t button;
    pl::gfx::MouseButton expected;
  } cases[] = {
      {SDL_BUTTON_LEFT, pl::gfx::MouseButton::Left}, {SDL_BUTTON_RIGHT, pl::gfx::MouseButton::Right},
      {SDL_BUTTON_MIDDLE, pl::gfx::MouseButton::Middle}, {SDL_BUTTON_X1, pl::gfx::MouseButton::X1},
      {SDL_BUTTON_X2, pl::gfx::MouseButton::X2},
  };
  for (const Case& c : cases) {
    SDL_Event e = Blank(SDL_MOUSEBUTTONUP);
    e.button.button = c.button;
    e.button.x = 10;
    e.button.y = 20;
    InputEvent out;
    ASSERT_TRUE(pl::gfx::TranslateEvent(&e, &out));
    EXPECT_EQ(out.kind, EventKind::ButtonUp);
    EXPECT_EQ(out.button, c.expected);
    EXPECT_EQ(out.x, 10);
    EXPECT_EQ(out.y, 20);
  }
  SDL_Event e = Blank(SDL_MOUSEBUTTONDOWN);
  // Button 9 is outside the five known ones, so the event is refused.
  e.button.button = 9;
  InputEvent out;
  EXPECT_FALSE(pl::gfx::TranslateEvent(&e, &out));

  e = Blank(SDL_MOUSEMOTION);
  e.motion.x = 3;
  e.motion.y = 4;
  ASSERT_TRUE(pl::gfx::TranslateEvent(&e, &out));
  EXPECT_EQ(out.kind, EventKind::MouseMove);
  EXPECT_EQ(out.x, 3);
  EXPECT_EQ(out.y, 4);

  e = Blank(SDL_MOUSEWHEEL);
  // The wheel step keeps its sign and size: -2 comes out as -2.
  e.wheel.y = -2;
  ASSERT_TRUE(pl::gfx::TranslateEvent(&e, &out));
  EXPECT_EQ(out.kind, EventKind::Wheel);
  EXPECT_EQ(out.wheel, -2);
}

TEST(WindowEvents, EventSystemStartsWithoutADisplayAndDeliversPushedEvents) {
  std::string why;
  ASSERT_TRUE(pl::gfx::StartEvents(&why)) << why;
  pl::gfx::InputEvent out;
  // Starting up may leave events of its own in the queue; they are drained so that the next poll
  // can only answer the pushed one.
  while (pl::gfx::PollEvent(&out)) {
  }
  SDL_Event quit = Blank(SDL_QUIT);
  // SDL_PushEvent gives 1 when the event was queued, 0 when a filter dropped it and a negative
  // number on error.
  ASSERT_EQ(SDL_PushEvent(&quit), 1);
  ASSERT_TRUE(pl::gfx::PollEvent(&out));
  EXPECT_EQ(out.kind, EventKind::Quit);
  EXPECT_FALSE(pl::gfx::PollEvent(&out));
  EXPECT_EQ(pl::gfx::MouseButtonsHeld(), 0u);
  // A null window is answered with false here and with a rate of 0 below.
  EXPECT_FALSE(pl::gfx::SetFullScreenRefreshRate(nullptr, 60));
  EXPECT_EQ(pl::gfx::WindowRefreshRate(nullptr), 0u);
  pl::gfx::StopEvents();
}

// Each signal that asks the program to end is one Quit: two before a poll
// are one request, and nothing is left for the poll after.
TEST(WindowEvents, EndSignalsBecomeOneQuitEach) {
  ASSERT_TRUE(pl::gfx::StartEvents());
  InputEvent out;
  while (pl::gfx::PollEvent(&out)) {
  }
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(number);
    // raise returns only after the handler has run, so the poll right after it can expect the Quit
    // without waiting.
    std::raise(number);
    ASSERT_TRUE(pl::gfx::PollEvent(&out));
    EXPECT_EQ(out.kind, EventKind::Quit);
    EXPECT_FALSE(pl::gfx::PollEvent(&out));
  }
  std::raise(SIGINT);
  std::raise(SIGINT);
  ASSERT_TRUE(pl::gfx::PollEvent(&out));
  EXPECT_EQ(out.kind, EventKind::Quit);
  EXPECT_FALSE(pl::gfx::PollEvent(&out));
  pl::gfx::StopEvents();
}

// A signal while the program shuts down, after its event system stopped,
// leaves the shutdown to end in order; a hang-up the program was started
// ignoring (nohup) stays ignored. Each in a process of its own.
TEST(WindowEventsDeathTest, EndSignalsStayCaughtWhileTheProgramShutsDown) {
  // The threadsafe style starts the test program again for each child, so no handlers or event
  // state from earlier tests carry over.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // By default any one of these signals would kill the child, and ExitedWithCode(0) does not
  // accept death by signal. Reaching exit(0) shows that all three were caught after StopEvents.
  EXPECT_EXIT(
      {
        pl::gfx::StartEvents();
        pl::gfx::StopEvents();
        std::raise(SIGINT);
        std::raise(SIGTERM);
        std::raise(SIGHUP);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  // SIGHUP is set to ignored before StartEvents, as nohup would leave it. The child exits with 1
  // if the hang-up still became a Quit, and dies by the signal if the default action came back.
  EXPECT_EXIT(
      {
        std::signal(SIGHUP, SIG_IGN);
        pl::gfx::StartEvents();
        std::raise(SIGHUP);
        InputEvent out;
        bool quit = false;
        while (pl::gfx::PollEvent(&out)) quit = quit || out.kind == EventKind::Quit;
        std::exit(quit ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
