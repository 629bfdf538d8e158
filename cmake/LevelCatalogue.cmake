# SPDX-FileCopyrightText: The Rollix developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Turns the level catalogue (content/catalogue.json) into the C++ tables the
# game is built with. Run as a script:
#   cmake -DCATALOGUE=content/catalogue.json -DOUTPUT=app/LevelCatalogueData.h -P LevelCatalogue.cmake
# The configure step runs it, so the table exists before anything compiles.
# Every fault stops the build with the catalogue's name, the level and the field.
cmake_minimum_required(VERSION 3.20)

file(READ "${CATALOGUE}" json)

function(fail where what)
  message(FATAL_ERROR "${CATALOGUE}: ${where}: ${what}")
endfunction()

# Reads a member; a missing one or one of the wrong type fails, naming it.
function(member out where type)
  string(JSON value ERROR_VARIABLE err GET "${json}" ${ARGN})
  if(err)
    list(GET ARGN -1 field)
    fail("${where}" "${field}: missing")
  endif()
  string(JSON kind TYPE "${json}" ${ARGN})
  if(NOT kind STREQUAL type)
    list(GET ARGN -1 field)
    fail("${where}" "${field}: expected ${type}, found ${kind}")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

function(integer out where)
  member(value "${where}" NUMBER ${ARGN})
  if(NOT value MATCHES "^-?[0-9]+$")
    list(GET ARGN -1 field)
    fail("${where}" "${field}: expected a whole number, found ${value}")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# A level file name as the archive knows it: a plain name ending in ".map".
function(level_name out where)
  member(value "${where}" STRING ${ARGN})
  list(GET ARGN -1 field)
  if(NOT value MATCHES "^[A-Za-z0-9_ .-]+\\.map$")
    fail("${where}" "${field}: \"${value}\" is not a level file name (letters, digits, blanks, \"_.-\", ending in .map)")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

string(JSON type ERROR_VARIABLE err TYPE "${json}")
if(err OR NOT type STREQUAL "OBJECT")
  fail("top" "not a JSON object (${err})")
endif()

level_name(main_file "mainLevel" mainLevel file)
integer(main_task "mainLevel" mainLevel task)
integer(main_hint "mainLevel" mainLevel hint)
foreach(special mainMenu levelChoice publisherLogo makerLogo intro outro)
  level_name(${special} "${special}" ${special})
endforeach()

member(worlds_json "worlds" ARRAY worlds)
string(JSON world_count LENGTH "${json}" worlds)
set(levels_code "")
set(worlds_code "")
set(index 0)
set(names "")
set(texts "")
math(EXPR last_world "${world_count} - 1")
foreach(w RANGE ${last_world})
  member(world_name "worlds[${w}]" STRING worlds ${w} name)
  set(where "worlds[${w}] (${world_name})")
  integer(heading "${where}" worlds ${w} heading)
  member(list "${where}" ARRAY worlds ${w} levels)
  string(JSON count LENGTH "${json}" worlds ${w} levels)
  if(count EQUAL 0)
    fail("${where}" "levels: a world needs at least one level")
  endif()
  string(APPEND worlds_code "    {${heading}, ${index}, ${count}}, // ${world_name}\n")
  math(EXPR last_level "${count} - 1")
  foreach(l RANGE ${last_level})
    level_name(file "${where}.levels[${l}]" worlds ${w} levels ${l} file)
    set(at "${where}: ${file}")
    if(file IN_LIST names OR file STREQUAL main_file)
      fail("${at}" "file: listed twice")
    endif()
    integer(text "${at}" worlds ${w} levels ${l} text)
    if(text LESS 0 OR text GREATER 99)
      fail("${at}" "text: must be 0..99")
    endif()
    if(text IN_LIST texts)
      fail("${at}" "text: entry ${text} belongs to another level")
    endif()
    foreach(field T dT S dS)
      integer(${field} "${at}" worlds ${w} levels ${l} records ${field})
    endforeach()
    if(T LESS 0 OR dT LESS 0 OR S LESS 0 OR dS LESS 0)
      fail("${at}" "records: T, dT, S and dS must be 0 or more")
    endif()
    set(from -1)
    set(to -1)
    string(JSON needs ERROR_VARIABLE no_needs GET "${json}" worlds ${w} levels ${l} needs)
    if(NOT no_needs)
      string(JSON needs_type TYPE "${json}" worlds ${w} levels ${l} needs)
      string(JSON needs_count ERROR_VARIABLE bad LENGTH "${json}" worlds ${w} levels ${l} needs)
      if(NOT needs_type STREQUAL "ARRAY" OR NOT needs_count EQUAL 2)
        fail("${at}" "needs: expected [first level, last level]")
      endif()
      level_name(first "${at}" worlds ${w} levels ${l} needs 0)
      level_name(last "${at}" worlds ${w} levels ${l} needs 1)
      list(FIND names "${first}" from)
      list(FIND names "${last}" to)
      # Only levels listed before this one can open it, so every level can be reached.
      if(from LESS 0 OR to LESS 0)
        fail("${at}" "needs: \"${first}\" and \"${last}\" must be levels listed before this one")
      endif()
      if(from GREATER to)
        fail("${at}" "needs: \"${first}\" comes after \"${last}\"")
      endif()
    endif()
    list(APPEND names "${file}")
    list(APPEND texts "${text}")
    string(APPEND levels_code "    {\"${file}\", ${text}, ${T}, ${dT}, ${S}, ${dS}, ${from}, ${to}},\n")
    math(EXPR index "${index} + 1")
  endforeach()
endforeach()

file(WRITE "${OUTPUT}.tmp" "// Made from the level catalogue by cmake/LevelCatalogue.cmake: edit the catalogue, not this file.
#pragma once

inline constexpr TCatalogueLevel CatalogueLevels[] = {
${levels_code}};

inline constexpr TCatalogueWorld CatalogueWorlds[] = {
${worlds_code}};

inline constexpr TSpecialLevels SpecialLevels = {\"${main_file}\", ${main_task}, ${main_hint}, \"${mainMenu}\", \"${levelChoice}\",
                                                 \"${publisherLogo}\", \"${makerLogo}\", \"${intro}\", \"${outro}\"};
")
# Only a changed catalogue rebuilds what includes it.
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
