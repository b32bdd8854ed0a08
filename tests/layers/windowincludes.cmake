# SPDX-License-Identifier: GPL-3.0-or-later
# Windows get the collaborators they use, never the application object: no file under
# src/client/ui includes the application object or the client core, except the one that
# builds the main window. Run as: cmake -DSRC=<source root> -P windowincludes.cmake
cmake_minimum_required(VERSION 3.20)
file(GLOB_RECURSE sources RELATIVE ${SRC} ${SRC}/src/client/ui/*.h ${SRC}/src/client/ui/*.cpp)
set(allowed src/client/ui/buildmainwindow.cpp)
set(found "")
foreach(source IN LISTS sources)
  if(source IN_LIST allowed)
    continue()
  endif()
  file(STRINGS ${SRC}/${source} lines REGEX "#include \"client/app/(clientcore|trawlerapp)\\.h\"")
  if(lines)
    list(APPEND found ${source})
  endif()
endforeach()
if(found)
  message(FATAL_ERROR "windows that include the application object or the core: ${found}")
endif()
message(STATUS "no window includes the application object or the core")
