# Compares the dynamic symbols a module defines with the entry list.
set(expected
  FSOUND_Close FSOUND_GetError FSOUND_Init FSOUND_SetBufferSize FSOUND_SetOutput FSOUND_SetPan
  FSOUND_Stream_Close FSOUND_Stream_GetTime FSOUND_Stream_Open FSOUND_Stream_Play
  FSOUND_Stream_SetTime FSOUND_Stream_Stop)
find_program(NM nm REQUIRED)
execute_process(COMMAND ${NM} -D --defined-only --format=posix ${MODULE}
  OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${MODULE}")
endif()
string(REPLACE "\n" ";" lines "${out}")
set(found)
foreach(line ${lines})
  string(REGEX MATCH "^[^ ]+" name "${line}")
  if(name)
    list(APPEND found ${name})
  endif()
endforeach()
list(SORT found)
list(SORT expected)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "exports of ${MODULE}:\n  ${found}\nexpected:\n  ${expected}")
endif()
