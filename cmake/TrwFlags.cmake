# One interface target carries the language level, warnings and Qt strictness for every target.
add_library(trw_flags INTERFACE)
target_compile_features(trw_flags INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
target_compile_options(trw_flags INTERFACE -Wall -Wextra -Werror)
target_compile_definitions(trw_flags INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_CAST_FROM_BYTEARRAY
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_NO_KEYWORDS)

if(TRW_SANITIZE)
  target_compile_options(trw_flags INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(trw_flags INTERFACE -fsanitize=address,undefined)
endif()

if(TRW_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TRW_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++)")
  endif()
  # Libraries get coverage instrumentation; the fuzz executables add the libFuzzer main.
  target_compile_options(trw_flags INTERFACE -fsanitize=fuzzer-no-link,address,undefined
    -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(trw_flags INTERFACE -fsanitize=address,undefined)
endif()

# Helper for a library folder under src/: trw_library(name sources... LIBS deps...)
function(trw_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  # Includes are rooted at src/: #include "protocol/trw.h".
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC trw_flags ${ARG_LIBS})
endfunction()
