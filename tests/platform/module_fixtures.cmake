# Modules that modules_test.cpp loads: this platform's shared objects under
# ".dll" names, some beside the test executable and some in a folder the test
# makes its current directory.
set(probe_dir ${CMAKE_CURRENT_BINARY_DIR}/probe_cwd)

function(platform_test_module target source output_name folder value)
  add_library(${target} MODULE ${source})
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX ".dll" OUTPUT_NAME ${output_name}
    LIBRARY_OUTPUT_DIRECTORY ${folder}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_compile_definitions(${target} PRIVATE PROBE_VALUE=${value})
  add_dependencies(platform_test ${target})
endfunction()

platform_test_module(probe_beside_exe fixtures/probe_module.cpp probe ${CMAKE_CURRENT_BINARY_DIR} 1)
platform_test_module(probe_in_cwd fixtures/probe_module.cpp probe ${probe_dir} 2)
platform_test_module(probe_cwd_only fixtures/probe_module.cpp cwd_only ${probe_dir} 3)
platform_test_module(probe_in_sub fixtures/probe_module.cpp probe ${probe_dir}/sub 4)
platform_test_module(probe_ordinals fixtures/ordinals_module.cpp ordinals ${CMAKE_CURRENT_BINARY_DIR} 0)

target_compile_definitions(platform_test PRIVATE DUSK_PROBE_CWD="${probe_dir}")
