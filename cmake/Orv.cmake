# Build helpers shared by every directory.
#
# A component is a static, position-independent library built from every
# .cpp/.c file under its directory except tests/, bench/ and fuzz/. The five
# deliverables are shared libraries (or the launcher program) made of whole
# components. Tests link the components they exercise directly, so they can
# reach code the deliverables keep hidden.

file(WRITE ${CMAKE_BINARY_DIR}/orv_empty.cpp "// component without sources yet\n")

# orv_component(<name> [DEPS <components>...] [LIBS <external libraries>...])
function(orv_component name)
  cmake_parse_arguments(A "" "" "DEPS;LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(FILTER srcs EXCLUDE REGEX "/(tests|bench|fuzz)/")
  if(NOT srcs)
    set(srcs ${CMAKE_BINARY_DIR}/orv_empty.cpp)
  endif()
  add_library(${name} STATIC ${srcs})
  target_link_libraries(${name} PUBLIC OrvPlatform Threads::Threads ${A_LIBS})
  set_property(TARGET ${name} PROPERTY ORV_DEPS ${A_DEPS})
endfunction()

# Collects a component and, recursively, the components it depends on.
function(orv_closure out)
  set(result "")
  set(todo ${ARGN})
  while(todo)
    list(POP_FRONT todo c)
    if(NOT c IN_LIST result)
      list(APPEND result ${c})
      get_property(d TARGET ${c} PROPERTY ORV_DEPS)
      list(APPEND todo ${d})
    endif()
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Links target with comp and every component comp depends on. Components may
# depend on each other in any order of the folders, so the closure is taken
# once the whole configuration has been read.
function(orv_link_closure target comp)
  cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]]
    CALL _orv_link_closure_now [[${target}]] [[${comp}]])")
endfunction()

function(_orv_link_closure_now target comp)
  orv_closure(libs ${comp})
  target_link_libraries(${target} PRIVATE "$<LINK_GROUP:RESCAN,${libs}>")
endfunction()

# orv_tests(<component> [LIBS <extra libraries>...]): one GoogleTest program
# from tests/*.cpp, registered with CTest.
function(orv_tests comp)
  if(NOT ORV_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${comp}_tests ${srcs})
  orv_link_closure(${comp}_tests ${comp})
  target_link_libraries(${comp}_tests PRIVATE ${A_LIBS} GTest::gtest_main GTest::gmock)
  set_target_properties(${comp}_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${comp} COMMAND ${comp}_tests WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${comp} PROPERTIES ENVIRONMENT "ORV_TEST_BIN=${CMAKE_BINARY_DIR}/bin;ORV_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()

# orv_bench(<component> [LIBS ...]): a Google Benchmark program from bench/*.cpp.
# Benchmarks are never part of the test run.
function(orv_bench comp)
  if(NOT ORV_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${comp}_bench ${srcs})
  orv_link_closure(${comp}_bench ${comp})
  target_link_libraries(${comp}_bench PRIVATE ${A_LIBS} benchmark::benchmark_main)
  set_target_properties(${comp}_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# orv_fuzz(<component> <name> <source> [LIBS ...]): a libFuzzer target, built
# only in the fuzz configuration (clang, ORV_FUZZ on), where every component is
# instrumented for coverage too.
function(orv_fuzz comp name src)
  if(NOT ORV_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  add_executable(${name} ${src})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  orv_link_closure(${name} ${comp})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
endfunction()

# orv_deliverable(<name> COMPONENTS ... [LINK ...]): a shared library made of
# whole components; only what the code marks for export is visible.
function(orv_deliverable name)
  cmake_parse_arguments(A "" "" "COMPONENTS;LINK" ${ARGN})
  add_library(${name} SHARED ${CMAKE_BINARY_DIR}/orv_empty.cpp)
  set(whole "")
  foreach(c ${A_COMPONENTS})
    list(APPEND whole "$<LINK_LIBRARY:WHOLE_ARCHIVE,${c}>")
  endforeach()
  target_link_libraries(${name} PRIVATE ${whole} ${A_LINK} PUBLIC OrvPlatform)
  target_link_options(${name} PRIVATE ${ORV_NO_UNDEFINED})
endfunction()
