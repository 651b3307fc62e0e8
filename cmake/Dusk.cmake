# Helpers shared by every folder's CMakeLists.txt.

# dusk_library(<name> SOURCES <files...> [DEPS <targets...>] [PUBLIC_DEPS <targets...>])
# A static library whose include root is the top of the tree, so headers are
# included as "player/sdk/vec2f.h".
function(dusk_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PUBLIC_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(ARG_PUBLIC_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS})
  endif()
  if(ARG_DEPS)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  endif()
endfunction()

# dusk_keep_linked(<library> <symbol>): every program that links the static
# library also links the unit that defines the extern "C" `symbol`, though no
# code refers to it (a unit that only registers classes, say).
function(dusk_keep_linked name symbol)
  target_link_options(${name} INTERFACE "LINKER:--undefined=${symbol}")
endfunction()

# dusk_test(<name> SOURCES <files...> [DEPS <targets...>] [LABELS <labels...>])
# One GoogleTest executable; its tests are listed for CTest at test time, so
# building never needs a display.
function(dusk_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  set(props ENVIRONMENT "DUSK_NONINTERACTIVE=1")
  if(ARG_LABELS)
    list(APPEND props LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ${props})
endfunction()

# dusk_glob_library(<name> [DEPS ...] [PUBLIC_DEPS ...]): a library of every
# .cpp in the calling folder, so adding a file never edits a shared list.
function(dusk_glob_library name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    # Headers only so far.
    cmake_parse_arguments(ARG "" "" "DEPS;PUBLIC_DEPS" ${ARGN})
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC_DEPS} ${ARG_DEPS})
    return()
  endif()
  dusk_library(${name} SOURCES ${sources} ${ARGN})
endfunction()

# dusk_glob_test(<name> [DEPS ...] [LABELS ...]): one test executable of every
# *_test.cpp in the calling folder.
function(dusk_glob_test name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  dusk_test(${name} SOURCES ${sources} ${ARGN})
endfunction()

# Fuzzing (DUSK_FUZZ=ON, clang only): every library is instrumented for
# coverage and the sanitizers; only the fuzz targets link libFuzzer's main.
if(DUSK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "DUSK_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined
                      -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  add_custom_target(fuzz_all)
endif()

# dusk_fuzz(<name> SOURCES <files...> [DEPS <targets...>])
# A libFuzzer target in <build>/fuzz/, built by `fuzz_all`. Does nothing
# unless DUSK_FUZZ is ON.
function(dusk_fuzz name)
  if(NOT DUSK_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  add_dependencies(fuzz_all ${name})
endfunction()
