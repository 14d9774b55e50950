# Sources a unity build (the ci preset) compiles on their own: each shares a
# file-local name (a helper, a fixture, a constant) with another source of
# its target, or includes headers whose macros break the sources batched
# after it. A clash shows as a redefinition error in the ci build; the
# lasting mend is a file-local name of its own.
orv_unity_alone(OrvPlatform
  platform/gfx/src/gfx_window_lost.cpp)  # X11 through SDL: Bool, None, Status
# The video player and what names it stay objects of their own: a tool or
# test that plays no movie then links none of them, and --as-needed leaves
# the platform's video library (and the hundred libraries beneath it)
# unloaded, which saves a fifth of such a program's start-up.
orv_unity_alone(orv_runtime
  engine/runtime/Engine.cpp engine/runtime/VideoManager.cpp engine/runtime/DX9VideoPlayer.cpp
  engine/runtime/VideoStream.cpp)
orv_unity_alone(playtest_tests tests/playtest/PlaySession.cpp)  # X11
