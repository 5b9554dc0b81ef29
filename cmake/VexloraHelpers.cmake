# SPDX-License-Identifier: GPL-3.0-or-later
# One helper adds a test, one a benchmark, one a fuzzer.

find_package(GTest REQUIRED)
include(GoogleTest)

# The GoogleTest mains, compiled once for every test program: a QCoreApplication on the main
# thread, or a QApplication on the offscreen platform (unless another is asked for).
# And one precompiled header of what nearly every test includes.
function(vexlora_test_support)
  find_package(Qt6 REQUIRED COMPONENTS Core)
  add_library(vexlora_test_main_core OBJECT ${PROJECT_SOURCE_DIR}/tests/support/QtTestMain.cpp)
  target_link_libraries(vexlora_test_main_core PRIVATE vexlora_settings GTest::gtest Qt6::Core)
  add_library(vexlora_test_pch OBJECT ${PROJECT_SOURCE_DIR}/tests/support/PrecompiledHeader.cpp)
  target_link_libraries(vexlora_test_pch PRIVATE vexlora_settings GTest::gtest Qt6::Core)
  target_precompile_headers(vexlora_test_pch PRIVATE <gtest/gtest.h> <QByteArray> <QString> <QStringList>)
  if(VEXLORA_GUI)
    find_package(Qt6 REQUIRED COMPONENTS Widgets)
    add_library(vexlora_test_main_gui OBJECT ${PROJECT_SOURCE_DIR}/tests/support/QtGuiTestMain.cpp)
    target_link_libraries(vexlora_test_main_gui PRIVATE vexlora_settings GTest::gtest Qt6::Widgets)
  endif()
  # Screens of the offscreen platform: the window tests run on a laptop's.
  foreach(screen 1024x641 1366x768 1920x1080)
    string(REPLACE "x" ";" wh ${screen})
    list(GET wh 0 width)
    list(GET wh 1 height)
    file(WRITE ${CMAKE_BINARY_DIR}/tests/screen-${screen}.json
         "{ \"screens\": [ { \"name\": \"screen\", \"x\": 0, \"y\": 0, \"width\": ${width}, "
         "\"height\": ${height}, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1 } ] }\n")
  endforeach()
endfunction()

# vexlora_test(NAME [QT_EVENT_LOOP | GUI] [ONE_PROCESS] [SERIAL] [CPUS N] [TIMEOUT S] [LABELS L...]
#              [SCREENS WxH...] [PROGRAMS P...] SOURCES... LIBS ...)
# QT_EVENT_LOOP gives the test a QCoreApplication on its main thread, GUI a QApplication on
# the offscreen platform, on the screen SCREENS names (1024x641, 1366x768, 1920x1080).
# ONE_PROCESS: the program's tests run as one CTest test, so that a suite's shared set-up
# (a server, a build of days) is made once, not once for every test; with several SCREENS,
# once on each.
# SERIAL: its tests check a time limit and run alone. CPUS: each of its tests keeps N
# processors busy (CTest's PROCESSORS). LABELS: CTest labels ("nogui": run by the build
# without windows too).
# PROGRAMS: the programs it starts (tdxsim, tikvane-cli, …): each is built first and its
# place in the build is the macro <NAME>_PATH (TDXSIM_PATH, TIKVANE_CLI_PATH), relative to
# the build's top folder (BuildPaths.h finds it), so that the compile command is the same in
# every clone and the compiler cache serves them all.
function(vexlora_test name)
  cmake_parse_arguments(T "QT_EVENT_LOOP;GUI;ONE_PROCESS;SERIAL" "CPUS;TIMEOUT" "SOURCES;LIBS;LABELS;PROGRAMS;SCREENS"
                        ${ARGN})
  add_executable(${name} ${T_SOURCES})
  # Qt Test defines its folders by absolute path (for QFINDTESTDATA, unused here), which
  # would make every clone's compile command differ: its headers and library only.
  if(Qt6::Test IN_LIST T_LIBS)
    list(REMOVE_ITEM T_LIBS Qt6::Test)
    target_link_libraries(${name} PRIVATE $<LINK_ONLY:Qt6::Test>)
    target_include_directories(${name} SYSTEM PRIVATE $<TARGET_PROPERTY:Qt6::Test,INTERFACE_INCLUDE_DIRECTORIES>)
  endif()
  target_link_libraries(${name} PRIVATE vexlora_settings GTest::gtest Qt6::Core ${T_LIBS})
  if(T_GUI)
    target_link_libraries(${name} PRIVATE vexlora_test_main_gui Qt6::Widgets)
  elseif(T_QT_EVENT_LOOP)
    target_link_libraries(${name} PRIVATE vexlora_test_main_core)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_precompile_headers(${name} REUSE_FROM vexlora_test_pch)
  target_compile_definitions(${name} PRIVATE SCREENSHOT_DIR="screenshots")
  foreach(program IN LISTS T_PROGRAMS)
    string(TOUPPER "${program}_PATH" macro)
    string(REPLACE "-" "_" macro "${macro}")
    target_compile_definitions(${name} PRIVATE
                               ${macro}="$<PATH:RELATIVE_PATH,$<TARGET_FILE:${program}>,${CMAKE_BINARY_DIR}>")
    add_dependencies(${name} ${program})
  endforeach()

  set(properties)
  if(T_ONE_PROCESS)
    list(APPEND properties COST 1000)  # a whole suite: started first, so it does not finish last
  endif()
  if(T_SERIAL)
    list(APPEND properties RUN_SERIAL TRUE)
  endif()
  if(T_CPUS)
    list(APPEND properties PROCESSORS ${T_CPUS})
  endif()
  if(T_TIMEOUT)
    list(APPEND properties TIMEOUT ${T_TIMEOUT})
  endif()
  if(T_LABELS)
    list(APPEND properties LABELS "${T_LABELS}")
  endif()
  set(platform offscreen)
  if(T_ONE_PROCESS AND T_SCREENS)
    foreach(screen IN LISTS T_SCREENS)
      add_test(NAME ${name}_${screen} COMMAND ${name})
      set_tests_properties(${name}_${screen} PROPERTIES ${properties} ENVIRONMENT
                           "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_BINARY_DIR}/tests/screen-${screen}.json")
    endforeach()
    return()
  endif()
  if(T_SCREENS)
    set(platform "offscreen:configfile=${CMAKE_BINARY_DIR}/tests/screen-${T_SCREENS}.json")
  endif()
  if(T_ONE_PROCESS)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ${properties} ENVIRONMENT "QT_QPA_PLATFORM=${platform}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties} ENVIRONMENT "QT_QPA_PLATFORM=${platform}")
  endif()
endfunction()

function(vexlora_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE vexlora_settings benchmark::benchmark_main ${B_LIBS})
  if(NOT TARGET benchmarks)
    add_custom_target(benchmarks)
  endif()
  add_dependencies(benchmarks ${name})
endfunction()

# A fuzz target is built in every build: with libFuzzer when VEXLORA_FUZZ is on,
# otherwise with a small main that replays the corpus as a CTest test. The target
# `fuzzers` builds them all and nothing else.
function(vexlora_fuzzer name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE vexlora_settings ${F_LIBS})
  if(NOT TARGET fuzzers)
    add_custom_target(fuzzers)
  endif()
  add_dependencies(fuzzers ${name})
  if(VEXLORA_FUZZ)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/ReplayMain.cpp)
    add_test(NAME ${name}_replay COMMAND ${name} ${F_CORPUS})
  endif()
endfunction()
