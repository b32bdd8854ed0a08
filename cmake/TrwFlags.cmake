# SPDX-License-Identifier: GPL-3.0-or-later
# One interface target carries the language level, warnings and Qt strictness for every target.
add_library(trw_flags INTERFACE)
target_compile_features(trw_flags INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
option(TRW_WERROR "Treat compiler warnings as errors (./test.sh turns it on)" OFF)
target_compile_options(trw_flags INTERFACE -Wall -Wextra $<$<BOOL:${TRW_WERROR}>:-Werror>)

# The one version of the project, for both programs and the package.
configure_file(${PROJECT_SOURCE_DIR}/cmake/trwversion.h.in ${PROJECT_BINARY_DIR}/generated/trwversion.h @ONLY)
target_include_directories(trw_flags INTERFACE ${PROJECT_BINARY_DIR}/generated)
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
  # Whatever the build type, the state machines' move checks (Q_ASSERT_X) stay live, so an
  # input that makes a move no table lists stops the run.
  target_compile_definitions(trw_flags INTERFACE QT_FORCE_ASSERTS)
endif()

# A library folder under src/: trw_library(name DIR folder SOURCES ... LIBS ...).
# Includes are rooted at src/ ("protocol/trw.h"), but a library shows the code that links
# it only its own folder: the build puts a link to that one folder under an include root
# of the library's own. So a file can include only what its library links, and an include
# against the layer order fails to build.
function(trw_library name)
  cmake_parse_arguments(ARG "" "DIR" "SOURCES;LIBS;PRIVATE_LIBS" ${ARGN})
  if(NOT ARG_DIR)
    message(FATAL_ERROR "trw_library(${name}): DIR is missing")
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  trw_include_root(${name} PUBLIC ${ARG_DIR})
  target_link_libraries(${name} PUBLIC trw_flags ${ARG_LIBS})
  if(ARG_PRIVATE_LIBS)
    target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_LIBS})
  endif()
endfunction()

# trw_include_root(target PUBLIC|INTERFACE folder): the include root that shows src/folder.
function(trw_include_root target scope dir)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  get_filename_component(parent ${root}/${dir} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${root}/${dir})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${dir} ${root}/${dir} SYMBOLIC)
  endif()
  target_include_directories(${target} ${scope} ${root})
endfunction()
