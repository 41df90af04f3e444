# One static library per src/ folder. kz9_module(FOLDER [DEPS folder...] [LIBS target...]) declares
# the folder's target, kz9_<folder with / as _> (kz9_engine_core), from every .cpp under it. A
# dependency must be declared before the folder that uses it, so the order of declarations is the
# dependency direction and the graph cannot hold a cycle. A missing dependency is a link error.
#
# Programs link every picked module whole-archive (kz9_link_modules): self-registering pieces (Lua
# exports, verbs, static resets) have no other references.
#
# KZ9_MODULES picks the folders to build ("all", "engine" for every engine folder, or a list);
# a picked folder whose dependency is not picked stops the configure with the missing name.

set(KZ9_MODULES "all" CACHE STRING "src/ folders to build: all, engine, or a semicolon list")
set_property(GLOBAL PROPERTY KZ9_MODULE_TARGETS "")
set_property(GLOBAL PROPERTY KZ9_MODULE_FOLDERS "")

function(kz9_module_target folder out)
  string(REPLACE "/" "_" n "${folder}")
  set(${out} kz9_${n} PARENT_SCOPE)
endfunction()

function(kz9_module_picked folder out)
  if(KZ9_MODULES STREQUAL "all")
    set(${out} ON PARENT_SCOPE)
  elseif(KZ9_MODULES STREQUAL "engine")
    string(REGEX MATCH "^engine/" e "${folder}")
    if(e)
      set(${out} ON PARENT_SCOPE)
    else()
      set(${out} OFF PARENT_SCOPE)
    endif()
  elseif(folder IN_LIST KZ9_MODULES)
    set(${out} ON PARENT_SCOPE)
  else()
    set(${out} OFF PARENT_SCOPE)
  endif()
endfunction()

# A folder that includes another folder's header must declare that folder (directly or through a
# dependency): the whole-archive link of kz9 would otherwise hide the missing edge.
function(kz9_module_check_includes folder closure)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/src/${folder}/*.h)
  foreach(f IN LISTS files)
    file(STRINGS ${f} lines REGEX "^#include \"[a-z]+/")
    foreach(l IN LISTS lines)
      string(REGEX MATCH "^#include \"(engine/[a-z]+|[a-z]+)/" _ "${l}")
      set(used ${CMAKE_MATCH_1})
      if(used STREQUAL folder OR used IN_LIST closure OR NOT IS_DIRECTORY ${CMAKE_SOURCE_DIR}/src/${used})
        continue()
      endif()
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${f})
      message(FATAL_ERROR "${rel} includes src/${used}, which src/${folder} does not declare: "
        "add it to the folder's DEPS in src/CMakeLists.txt if the direction allows it")
    endforeach()
  endforeach()
endfunction()

# The headers nearly every file of a folder parses, compiled once per folder: the standard library
# and GLM everywhere, the binding header where the folder may use it. A folder of a few files would
# spend more on the header than it saves.
set(KZ9_PCH_COMMON <algorithm> <cstdint> <functional> <map> <memory> <optional> <stdexcept> <string>
  <string_view> <vector> <glm/glm.hpp>)
function(kz9_precompile target folder closure srcs)
  list(LENGTH srcs n)
  if(NOT KZ9_PCH OR n LESS 4)
    return()
  endif()
  set(headers ${KZ9_PCH_COMMON})
  if(folder STREQUAL "engine/lua" OR "engine/lua" IN_LIST closure)
    list(APPEND headers ${CMAKE_SOURCE_DIR}/src/engine/lua/LuaExport.h)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

function(kz9_module folder)
  cmake_parse_arguments(M "" "" "DEPS;LIBS;SOURCES" ${ARGN})
  kz9_module_picked(${folder} picked)
  if(NOT picked)
    return()
  endif()
  kz9_module_target(${folder} target)
  set(deps "")
  foreach(d IN LISTS M_DEPS)
    kz9_module_target(${d} dt)
    if(NOT TARGET ${dt})
      message(FATAL_ERROR "src/${folder} needs src/${d}, which is not declared before it or not in KZ9_MODULES")
    endif()
    list(APPEND deps ${dt})
  endforeach()
  # Everything the folder may use: its dependencies and theirs.
  set(closure ${M_DEPS})
  foreach(d IN LISTS M_DEPS)
    get_property(dc GLOBAL PROPERTY KZ9_MODULE_CLOSURE_${d})
    list(APPEND closure ${dc})
  endforeach()
  list(REMOVE_DUPLICATES closure)
  set_property(GLOBAL PROPERTY KZ9_MODULE_CLOSURE_${folder} ${closure})
  kz9_module_check_includes(${folder} "${closure}")
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
  if(NOT srcs AND NOT M_SOURCES)
    # A declared folder with no code yet still gets its (empty) library, so folders above it link.
    set(empty ${CMAKE_BINARY_DIR}/empty/${target}.cpp)
    file(WRITE ${empty} "")
    set(srcs ${empty})
  endif()
  add_library(${target} STATIC ${srcs} ${M_SOURCES})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${deps} kz9::deps ${M_LIBS})
  kz9_precompile(${target} ${folder} "${closure}" "${srcs}")
  set_property(GLOBAL APPEND PROPERTY KZ9_MODULE_TARGETS ${target})
  set_property(GLOBAL APPEND PROPERTY KZ9_MODULE_FOLDERS ${folder})
endfunction()

# The picked modules, whole-archive, for a program (kz9, the tests, the benchmarks). The archives go
# to the linker once inside --whole-archive; the plain links after them only carry the usage
# requirements (include folders, libraries) and find everything already loaded.
function(kz9_link_modules target)
  get_property(all GLOBAL PROPERTY KZ9_MODULE_TARGETS)
  set(files "")
  foreach(t IN LISTS all)
    list(APPEND files "$<TARGET_FILE:${t}>")
  endforeach()
  target_link_options(${target} PRIVATE "LINKER:--whole-archive" ${files} "LINKER:--no-whole-archive")
  target_link_libraries(${target} PRIVATE ${all})
endfunction()
