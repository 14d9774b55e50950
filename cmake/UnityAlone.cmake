# Sources a unity build (the ci preset) compiles on their own: each shares a
# file-local name (a helper, a fixture, a constant) with another source of
# its target, or includes headers whose macros break the sources batched
# after it. A clash shows as a redefinition error in the ci build; the
# lasting mend is a file-local name of its own.
orv_unity_alone(OrvPlatform
  platform/gfx/src/gfx_window_lost.cpp  # X11 through SDL: Bool, None, Status
  platform/gfx/src/gfx_effect_parse.cpp)
orv_unity_alone(orv_core_tests
  orvsdk/core/tests/test_filesystem.cpp orvsdk/core/tests/test_releasequeue.cpp
  orvsdk/core/tests/test_math_matrix.cpp orvsdk/core/tests/test_math_vector.cpp
  orvsdk/core/tests/test_memory_image.cpp)  # its Node and kNodeId beside the archive tests'
orv_unity_alone(orv_scene_tests
  engine/scene/tests/test_camera.cpp engine/scene/tests/test_frustum.cpp
  engine/anim/tests/test_skinned_draw_gl.cpp engine/scene/tests/test_triangle.cpp)
orv_unity_alone(orv_runtime engine/runtime/InputData.cpp)
# The video player and what names it stay objects of their own: a tool or
# test that plays no movie then links none of them, and --as-needed leaves
# the platform's video library (and the hundred libraries beneath it)
# unloaded, which saves a fifth of such a program's start-up.
orv_unity_alone(orv_runtime
  engine/runtime/Engine.cpp engine/runtime/VideoManager.cpp engine/runtime/DX9VideoPlayer.cpp
  engine/runtime/VideoStream.cpp)
orv_unity_alone(orv_runtime_tests engine/runtime/tests/test_input_devices.cpp)
orv_unity_alone(lib_xmllib libs/xmllib/XmlElement.cpp)
orv_unity_alone(lib_physics
  libs/physics/VehicleMotion.cpp libs/physics/VehicleRiderAids.cpp libs/physics/VehicleSlipstream.cpp
  libs/physics/Wheel.cpp libs/physics/WheelForces.cpp)
orv_unity_alone(lib_plyxplayer_tests libs/plyxplayer/tests/test_characters.cpp)
orv_unity_alone(game_files gamelib/files/EnFile.cpp gamelib/files/saves/SaveGame.cpp gamelib/files/RamDrive.cpp)
orv_unity_alone(game_database gamelib/database/roster/CDB_PilotMng.cpp gamelib/database/weekend/CDB_RaceAdviceMng.cpp)
orv_unity_alone(game_net gamelib/net/transport/UGNetworkManager.cpp)
orv_unity_alone(game_net_tests
  gamelib/net/tests/test_bitstream_window.cpp gamelib/net/tests/test_manager_loopback.cpp
  gamelib/net/tests/test_matchmaker_session.cpp)
orv_unity_alone(game_vehicles gamelib/vehicles/ai/AIPilotStates.cpp gamelib/vehicles/ai/AIPilotTraffic.cpp)
orv_unity_alone(game_vehicles_tests
  gamelib/vehicles/tests/test_play_component.cpp gamelib/vehicles/tests/test_play_laps.cpp)
orv_unity_alone(game_racerender_tests gamelib/racerender/tests/test_track_effects_gl.cpp)
orv_unity_alone(game_menus_tests gamelib/menus/tests/test_front_pages.cpp)
orv_unity_alone(playtest_tests tests/playtest/PlaySession.cpp)  # X11
