# Plugin modules for the class registry tests, all built into one "plugins"
# folder from fixtures/test_plugin.cpp with different switches.
set(test_plugin_dir ${CMAKE_CURRENT_BINARY_DIR}/plugins)

function(runtime_test_plugin name)
  add_library(test_plugin_${name} MODULE fixtures/test_plugin.cpp)
  set_target_properties(test_plugin_${name} PROPERTIES
    PREFIX "" SUFFIX ".dll" OUTPUT_NAME ${name}
    LIBRARY_OUTPUT_DIRECTORY ${test_plugin_dir})
  target_include_directories(test_plugin_${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(test_plugin_${name} PRIVATE ${ARGN})
  add_dependencies(player_runtime_test test_plugin_${name})
endfunction()

# Plain export names, three descriptors with a null one in the middle.
runtime_test_plugin(plain_a MODULE_MARK=11 MODULE_LABEL=A WITH_GAP=1)
# Plain export names, one descriptor whose class ID plain_a also has.
runtime_test_plugin(plain_b MODULE_MARK=12 MODULE_LABEL=B)
runtime_test_plugin(version_1_7 MODULE_MARK=13 MODULE_LABEL=V API_VERSION=0x10007)
runtime_test_plugin(no_count MODULE_MARK=14 MODULE_LABEL=C OMIT_COUNT=1)
runtime_test_plugin(no_version MODULE_MARK=15 MODULE_LABEL=D OMIT_VERSION=1)
runtime_test_plugin(no_name MODULE_MARK=16 MODULE_LABEL=E OMIT_NAME=1)
runtime_test_plugin(no_desc MODULE_MARK=17 MODULE_LABEL=F OMIT_DESC=1)

target_compile_definitions(player_runtime_test PRIVATE DUSK_TEST_PLUGINS="${test_plugin_dir}")
