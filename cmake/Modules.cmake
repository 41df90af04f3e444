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
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
  add_library(${target} STATIC ${srcs} ${M_SOURCES})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${deps} kz9::deps ${M_LIBS})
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
