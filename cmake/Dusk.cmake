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

# dusk_without_gl(<library>): the library's own sources cannot reach the
# graphics library: the GL header's guard is taken as already passed, so
# <GL/gl.h> declares nothing and <GL/glew.h> stops the build. Its GL calls
# go through the renderer (engine/render/tsg_renderer.h) instead.
function(dusk_without_gl name)
  target_compile_definitions(${name} PRIVATE __gl_h_ __GL_H__)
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

# dusk_module_no_undefined(<target>): a shared object of ours names every
# library it needs, so a symbol nothing defines fails its link rather than its
# load. Not in an instrumented build (sanitizers or fuzzing): there the
# sanitizer runtime lives in the executable that loads the module.
function(dusk_module_no_undefined name)
  if(NOT DUSK_SANITIZE AND NOT DUSK_FUZZ)
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()

# dusk_fuzz(<name> SOURCES <files...> [DEPS <targets...>] [MAX_LEN <bytes>])
# A libFuzzer target in <build>/fuzz/, built by `fuzz_all`. Does nothing
# unless DUSK_FUZZ is ON. MAX_LEN, the largest input the fuzzer makes, goes
# to <build>/fuzz/<name>.max_len for the test script.
function(dusk_fuzz name)
  if(NOT DUSK_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "MAX_LEN" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  add_dependencies(fuzz_all ${name})
  if(ARG_MAX_LEN)
    file(WRITE ${CMAKE_BINARY_DIR}/fuzz/${name}.max_len "${ARG_MAX_LEN}\n")
  else()
    file(REMOVE ${CMAKE_BINARY_DIR}/fuzz/${name}.max_len)
  endif()
endfunction()

# dusk_fuzz_show_seed(<target> SKIP <bytes> [ZERO_FIRST])
# Seeds a fuzz target with the show document the content tool writes at
# build time: the document from byte SKIP on (after one zero byte with
# ZERO_FIRST), as ${CMAKE_BINARY_DIR}/fuzz-seeds/<target>/show.bin, so the
# fuzzer starts from every chunk kind the show uses.
# Made in every build, so a test checks them; only fuzz_all builds them.
function(dusk_fuzz_show_seed name)
  cmake_parse_arguments(ARG "ZERO_FIRST" "SKIP" "" ${ARGN})
  get_target_property(document dusk_content_files DUSK_CONTENT_DEMO)
  set(folder ${CMAKE_BINARY_DIR}/fuzz-seeds/${name})
  set(first "")
  if(ARG_ZERO_FIRST)
    set(first "head -c 1 /dev/zero;")
  endif()
  math(EXPR from "${ARG_SKIP} + 1")
  add_custom_command(
    OUTPUT ${folder}/show.bin
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND sh -c "{ ${first} tail -c +${from} \"$0\"; } > \"$1\"" ${document} ${folder}/show.bin
    DEPENDS dusk_content_files ${document}
    COMMENT "Seeding ${name} with the show document"
    VERBATIM)
  add_custom_target(${name}_show_seed DEPENDS ${folder}/show.bin)
  if(DUSK_FUZZ)
    add_dependencies(fuzz_all ${name}_show_seed)
  endif()
endfunction()
