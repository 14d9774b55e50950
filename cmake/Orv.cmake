# Build helpers shared by every directory.
#
# A component is a static, position-independent library built from every
# .cpp/.c file under its folder(s) except tests/, bench/ and fuzz/. It links
# the components below it PUBLIC, so whatever links a component (its tests,
# a tool, a component above) gets the whole chain beneath it, in an order the
# linker can follow. The five deliverables are shared libraries (or the
# launcher program) made of whole components (orv_deliverable). Tests link the component they
# exercise directly, so they can reach code the deliverables keep hidden.
#
# Include lines are rooted at the source tree ("engine/render/X.h",
# "libs/xmllib/X.h"), but no target sees the whole tree: each component has
# an include root of its own in the build tree, build/inc/<component>, that
# holds a link to its folder at the folder's source-relative path
# (build/inc/orv_render/engine/render -> <source>/engine/render). That root
# is the component's PUBLIC include directory, so a target sees the folders
# of the components it links and nothing else; a header of a higher layer
# included from a lower one is simply not found.

file(WRITE ${CMAKE_BINARY_DIR}/orv_empty.cpp "// component without sources yet\n")

# orv_include_root(<target> <PUBLIC|PRIVATE|INTERFACE> <folder or file>...):
# makes build/inc/<target> hold a link to each source-relative folder (or
# single header) and adds it to target's include directories.
function(orv_include_root target scope)
  set(root ${CMAKE_BINARY_DIR}/inc/${target})
  foreach(item ${ARGN})
    set(link ${root}/${item})
    get_filename_component(parent ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${item} ${link} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# orv_component(<name> [FOLDERS <source-relative folders>...]
#               [DEPS <components>...] [LIBS <external libraries>...])
# FOLDERS defaults to the calling directory; a component spanning several
# folders names them all (their sources, headers and tests are its own).
# DEPS are the components whose headers this one includes.
function(orv_component name)
  cmake_parse_arguments(A "" "" "FOLDERS;DEPS;LIBS" ${ARGN})
  if(NOT A_FOLDERS)
    file(RELATIVE_PATH A_FOLDERS ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(srcs "")
  foreach(f ${A_FOLDERS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${f}/*.cpp ${CMAKE_SOURCE_DIR}/${f}/*.c)
    list(APPEND srcs ${found})
  endforeach()
  list(FILTER srcs EXCLUDE REGEX "/(tests|bench|fuzz)/")
  if(NOT srcs)
    set(srcs ${CMAKE_BINARY_DIR}/orv_empty.cpp)
  endif()
  add_library(${name} STATIC ${srcs})
  orv_include_root(${name} PUBLIC ${A_FOLDERS})
  target_link_libraries(${name} PUBLIC ${A_DEPS} OrvPlatform Threads::Threads ${A_LIBS})
  # Where orv_tests and orv_bench look for tests/ and bench/, and what a
  # deliverable made of it links besides the components.
  set_property(TARGET ${name} PROPERTY ORV_FOLDERS ${A_FOLDERS})
  set_property(TARGET ${name} PROPERTY ORV_LIBS ${A_LIBS})
endfunction()

# The test or benchmark sources of a component: <folder>/<sub>/*.cpp of
# each of its folders.
function(_orv_component_sources out comp sub)
  get_property(folders TARGET ${comp} PROPERTY ORV_FOLDERS)
  if(NOT folders)
    file(RELATIVE_PATH folders ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(result "")
  foreach(f ${folders})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${f}/${sub}/*.cpp)
    list(APPEND result ${found})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# orv_tests(<component> [COST <seconds>] [LIBS <extra libraries>...]): one
# GoogleTest program from tests/*.cpp, registered with CTest. COST, about the
# seconds the test takes on two cores, makes a long one start among the first
# on a fresh build, before CTest has timed it (see launcher/CMakeLists.txt):
# CTest starts the tests with a COST longest first, then the others in the
# order they were added, so a program of ten seconds or more gives one.
function(orv_tests comp)
  if(NOT ORV_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "COST" "LIBS" ${ARGN})
  _orv_component_sources(srcs ${comp} tests)
  if(NOT srcs)
    return()
  endif()
  add_executable(${comp}_tests ${srcs})
  target_link_libraries(${comp}_tests PRIVATE ${comp} ${A_LIBS} GTest::gtest_main GTest::gmock)
  orv_test_program(${comp}_tests)
  # In a unity build a test program's sources batch like any other, so a
  # file-local name (a fixture, a helper) is unique across its tests/ folder
  # (cmake/UnityAlone.cmake lists the few compiled alone).
  set_target_properties(${comp}_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${comp} COMMAND ${comp}_tests WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${comp} PROPERTIES ENVIRONMENT "ORV_TEST_BIN=${CMAKE_BINARY_DIR}/bin;ORV_SOURCE_DIR=${CMAKE_SOURCE_DIR};SDL_AUDIODRIVER=dummy;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp")
  if(A_COST)
    set_tests_properties(${comp} PROPERTIES COST ${A_COST})
  endif()
endfunction()

# orv_test_program(<target>): the compile options of a test program's own
# sources (ORV_TEST_COMPILE_OPTIONS) and, with ORV_TEST_PCH on, the test
# header set (cmake/TestPch.h: GoogleTest, GoogleMock and the standard
# headers the tests use) precompiled once and force-included in each of its
# sources. Every test program shares the one precompiled header: it needs
# the same code-generation flags as the holder (below), and -Winvalid-pch
# (with -Werror) stops the build where it would be refused.
function(orv_test_program target)
  target_compile_options(${target} PRIVATE ${ORV_TEST_COMPILE_OPTIONS})
  if(NOT ORV_TEST_PCH)
    return()
  endif()
  if(NOT TARGET orv_test_pch)
    # The holder compiles the header as a program's source is compiled
    # (position-independent executable code, the tests' options, what
    # GoogleTest's targets define) and nothing else.
    add_library(orv_test_pch OBJECT ${CMAKE_BINARY_DIR}/orv_empty.cpp)
    set_target_properties(orv_test_pch PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(orv_test_pch PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIE} ${ORV_TEST_COMPILE_OPTIONS})
    target_link_libraries(orv_test_pch PRIVATE GTest::gtest GTest::gmock)
    target_compile_definitions(orv_test_pch PRIVATE _REENTRANT)
    target_precompile_headers(orv_test_pch PRIVATE ${CMAKE_SOURCE_DIR}/cmake/TestPch.h)
    _orv_pch_ccache(orv_test_pch)
  endif()
  # SDL's compile flags define _REENTRANT (a test program that links it gets
  # them); the standard headers test it, so the header is made, and used,
  # with it everywhere (glibc gives it no meaning of its own).
  target_compile_definitions(${target} PRIVATE _REENTRANT)
  target_precompile_headers(${target} REUSE_FROM orv_test_pch)
  _orv_pch_ccache(${target})
endfunction()

# The compiler cache serves a source compiled with a precompiled header only
# when told to overlook the header's macros and time stamps.
function(_orv_pch_ccache target)
  if(CCACHE_PROGRAM)
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
      "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=pch_defines,time_macros;${CCACHE_PROGRAM}")
  endif()
endfunction()

# orv_bench(<component> [LIBS ...]): a Google Benchmark program from bench/*.cpp.
# Benchmarks are never part of the test run.
function(orv_bench comp)
  if(NOT ORV_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  _orv_component_sources(srcs ${comp} bench)
  if(NOT srcs)
    return()
  endif()
  add_executable(${comp}_bench ${srcs})
  target_link_libraries(${comp}_bench PRIVATE ${comp} ${A_LIBS} benchmark::benchmark_main)
  set_target_properties(${comp}_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# orv_fuzz(<component> <name> <source> [LIBS ...]): a libFuzzer target, built
# only in the fuzz configuration (clang, ORV_FUZZ on), where every component is
# instrumented for coverage too.
function(orv_fuzz comp name src)
  if(NOT ORV_FUZZ)
    orv_fuzz_regress(${comp} ${name} ${src} ${ARGN})
    return()
  endif()
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  add_executable(${name} ${src})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${comp} ${A_LIBS})
endfunction()

# orv_fuzz_regress(<component> <name> <source> [LIBS ...]): in the test
# build, the fuzz target's code joins its component's regression driver
# (<component>_fuzz_regress; its main, platform/testing/src/fuzz_regress_main.cpp,
# is compiled once for all of them as OrvFuzzRegressMain; the component's
# targets compile as one unit, their entry points renamed per target),
# and a test fuzzregress_<name> runs it once over the target's seed corpus,
# its reproducers (fuzz/regress/<name>) and its writer's seeds.
function(orv_fuzz_regress comp name src)
  if(NOT ORV_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  set(exe ${comp}_fuzz_regress)
  if(NOT TARGET ${exe})
    add_executable(${exe})
    target_link_libraries(${exe} PRIVATE OrvFuzzRegressMain ${comp})
    # The harnesses are test code: they take the tests' compile options (the
    # code they feed keeps the build type's optimisation and every check).
    target_compile_options(${exe} PRIVATE ${ORV_TEST_COMPILE_OPTIONS})
    set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
                                            ORV_FUZZ_FOLDER ${CMAKE_CURRENT_SOURCE_DIR})
    # The harnesses compile as one unit (cmake/FuzzBatch.cmake), written once
    # the folder has named them all.
    # (A deferred call's arguments are read when it runs: the name goes in
    # as text.)
    cmake_language(EVAL CODE "cmake_language(DEFER CALL _orv_fuzz_batch [[${exe}]])")
  endif()
  get_property(folder TARGET ${exe} PROPERTY ORV_FUZZ_FOLDER)
  if(NOT folder STREQUAL CMAKE_CURRENT_SOURCE_DIR)
    message(FATAL_ERROR "${exe}: fuzz targets are named in ${folder}; ${name} belongs there too")
  endif()
  set_property(TARGET ${exe} APPEND PROPERTY ORV_FUZZ_TARGETS "${name}=${src}")
  set(reg ${CMAKE_CURRENT_BINARY_DIR}/fuzz_regress/${name}.cpp)
  file(GENERATE OUTPUT ${reg} CONTENT "// Registers ${name} with the fuzz regression driver.
#include <cstddef>
#include <cstdint>
extern \"C\" int orv_fuzz_one_${name}(const uint8_t*, size_t);
extern \"C\" int orv_fuzz_init_${name}(int*, char***) __attribute__((weak));
namespace orvfuzzregress {
bool Register(const char*, int (*)(const uint8_t*, size_t), int (*)(int*, char***));
}
static const bool s_registered_${name} = orvfuzzregress::Register(\"${name}\", orv_fuzz_one_${name}, orv_fuzz_init_${name});
")
  target_sources(${exe} PRIVATE ${reg})
  target_link_libraries(${exe} PRIVATE ${A_LIBS})
  get_filename_component(folder ${src} DIRECTORY)
  add_test(NAME fuzzregress_${name} COMMAND ${exe} ${name}:${folder} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  # Harnesses keep their one-time set-up for the life of the process, as
  # libFuzzer runs them: the pass looks for crashes, overreads, undefined
  # behaviour and hangs, not for those leaks.
  set_tests_properties(fuzzregress_${name} PROPERTIES TIMEOUT 120
    ENVIRONMENT "ORV_SOURCE_DIR=${CMAKE_SOURCE_DIR};SDL_AUDIODRIVER=dummy;ASAN_OPTIONS=detect_leaks=0")
endfunction()

# The source of a regression driver's fuzz targets, compiled as one unit.
function(_orv_fuzz_batch exe)
  get_property(targets TARGET ${exe} PROPERTY ORV_FUZZ_TARGETS)
  set(sources "")
  foreach(t ${targets})
    string(REGEX REPLACE "^[^=]*=" "" s "${t}")
    list(APPEND sources ${s})
  endforeach()
  string(JOIN "|" joined ${targets})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/fuzz_regress/${exe}_targets.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} -DTARGETS=${joined} -P ${CMAKE_SOURCE_DIR}/cmake/FuzzBatch.cmake
    DEPENDS ${sources} ${CMAKE_SOURCE_DIR}/cmake/FuzzBatch.cmake
    COMMENT "Batching the fuzz targets of ${exe}"
    VERBATIM)
  target_sources(${exe} PRIVATE ${out})
endfunction()

# orv_deliverable(<name> COMPONENTS ... [LINK ...]): a shared library made of
# the object files of whole components; only what the code marks for export
# is visible. It links the deliverables named in LINK and the outside
# libraries of its components, never the components below its own: what
# those hold must come from a deliverable it links (the game module's engine
# calls from libEngine.so), or the link fails instead of copying them in.
# Its users see the include roots of its components.
function(orv_deliverable name)
  cmake_parse_arguments(A "" "" "COMPONENTS;LINK" ${ARGN})
  set(objects "")
  foreach(c ${A_COMPONENTS})
    list(APPEND objects $<TARGET_OBJECTS:${c}>)
  endforeach()
  add_library(${name} SHARED ${objects})
  foreach(c ${A_COMPONENTS})
    get_property(libs TARGET ${c} PROPERTY ORV_LIBS)
    target_link_libraries(${name} PRIVATE ${libs})
    target_include_directories(${name} INTERFACE $<TARGET_PROPERTY:${c},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  target_link_libraries(${name} PRIVATE ${A_LINK} PUBLIC OrvPlatform Threads::Threads)
  target_link_options(${name} PRIVATE ${ORV_NO_UNDEFINED})
endfunction()

# orv_unity_alone(<target> <source-relative files>...): in a unity build
# (the ci preset), these sources of target are compiled on their own, not
# batched with others: they share file-local names with a neighbour, or
# include headers whose macros break what follows. The list is in
# cmake/UnityAlone.cmake. A target the build leaves out (the tests of a
# build without them) is passed over.
function(orv_unity_alone target)
  if(NOT TARGET ${target})
    return()
  endif()
  foreach(f ${ARGN})
    set_source_files_properties(${CMAKE_SOURCE_DIR}/${f} TARGET_DIRECTORY ${target}
                                PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()

# orv_embed(<target> <symbol> <file>): compiles the bytes of file into target
# as embedded::<symbol> and embedded::<symbol>_size.
function(orv_embed target symbol file)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embedded_${symbol}.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DIN=${file} -DOUT=${out} -DNAME=${symbol} -P ${CMAKE_SOURCE_DIR}/cmake/EmbedFile.cmake
    DEPENDS ${file} ${CMAKE_SOURCE_DIR}/cmake/EmbedFile.cmake
    COMMENT "Embedding ${symbol}")
  target_sources(${target} PRIVATE ${out})
endfunction()

# orv_link_to_programs(<object library>): adds the library's objects to
# every executable defined so far in the tree (call it after the last
# add_subdirectory); no program may then define those symbols itself.
function(orv_link_to_programs objects)
  set(dirs ${CMAKE_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${targets})
      get_target_property(type ${t} TYPE)
      if(type STREQUAL "EXECUTABLE")
        target_sources(${t} PRIVATE $<TARGET_OBJECTS:${objects}>)
      endif()
    endforeach()
  endwhile()
endfunction()
