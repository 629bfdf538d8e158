# SPDX-FileCopyrightText: The Rollix developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Keeps the libraries in the order docs/ARCHITECTURE.md gives: the configure
# step stops, naming each edge, when a library links a library above it; the
# configure step and every build stop when a source or header includes a
# header of a library above it, or includes a game header in a way the check
# cannot follow (angle brackets, "../", blanks in the line's form).
#
# Each library is built from the sources of one folder under src/, and no
# folder holds two libraries. A header belongs to the library that builds the
# .cpp of the same name; a header with no .cpp (an interface) belongs to the
# lowest library of its folder.

function(_rollix_read_order doc out)
  file(STRINGS "${doc}" lines REGEX "^[0-9]+\\. `rollix[a-z_]*`")
  set(order)
  foreach(line IN LISTS lines)
    string(REGEX MATCH "^[0-9]+\\. `(rollix[a-z_]*)`" _ "${line}")
    list(APPEND order "${CMAKE_MATCH_1}")
  endforeach()
  set(${out} "${order}" PARENT_SCOPE)
endfunction()

# The libraries and executables defined under src/, to check the list is whole.
function(_rollix_src_targets dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _rollix_src_targets("${sub}" more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} "${targets}" PARENT_SCOPE)
endfunction()

function(rollix_check_architecture)
  set(doc "${CMAKE_SOURCE_DIR}/docs/ARCHITECTURE.md")
  set(src "${CMAKE_SOURCE_DIR}/src")
  _rollix_read_order("${doc}" order)
  set(faults)

  set(rank 0)
  set(ranked)
  foreach(lib IN LISTS order)
    if(NOT TARGET ${lib})
      list(APPEND faults "docs/ARCHITECTURE.md names ${lib}, which the build does not define")
      continue()
    endif()
    set(rank_${lib} ${rank})
    list(APPEND ranked ${lib})
    math(EXPR rank "${rank} + 1")
  endforeach()

  _rollix_src_targets("${src}" defined)
  foreach(t IN LISTS defined)
    get_target_property(type ${t} TYPE)
    if(type MATCHES "LIBRARY|EXECUTABLE" AND NOT DEFINED rank_${t})
      list(APPEND faults "${t} is built under src/ but missing from the order in docs/ARCHITECTURE.md")
    endif()
  endforeach()

  # What the include check needs, kept for the build-time run: each library's
  # rank and sources (relative to src/, without ".cpp").
  set(data "set(ROLLIX_LIBRARIES \"${ranked}\")\n")
  foreach(lib IN LISTS ranked)
    get_target_property(dir ${lib} SOURCE_DIR)
    get_target_property(sources ${lib} SOURCES)
    set(stems)
    foreach(s IN LISTS sources)
      get_filename_component(abs "${s}" ABSOLUTE BASE_DIR "${dir}")
      if(NOT abs MATCHES "\\.cpp$")
        continue()
      endif()
      file(RELATIVE_PATH rel "${src}" "${abs}")
      string(REGEX REPLACE "\\.cpp$" "" stem "${rel}")
      list(APPEND stems "${stem}")
      # One library per folder: its sources lie in one folder, which no other
      # library builds from.
      get_filename_component(folder "${rel}" DIRECTORY)
      if(DEFINED folder_of_${lib} AND NOT folder_of_${lib} STREQUAL folder)
        list(APPEND faults "${lib} builds sources of two folders, ${folder_of_${lib}}/ and ${folder}/")
      endif()
      set(folder_of_${lib} "${folder}")
      if(DEFINED library_of_${folder} AND NOT library_of_${folder} STREQUAL lib)
        list(APPEND faults "${folder}/ holds two libraries, ${library_of_${folder}} and ${lib}")
      endif()
      set(library_of_${folder} "${lib}")
    endforeach()
    string(APPEND data "set(ROLLIX_RANK_${lib} ${rank_${lib}})\nset(ROLLIX_STEMS_${lib} \"${stems}\")\n")
  endforeach()
  file(WRITE "${CMAKE_BINARY_DIR}/architecture-data.cmake" "${data}")

  foreach(lib IN LISTS ranked)
    # Links, public and private.
    get_target_property(links ${lib} LINK_LIBRARIES)
    if(links)
      foreach(dep IN LISTS links)
        if(DEFINED rank_${dep})
          if(NOT rank_${dep} LESS rank_${lib})
            list(APPEND faults "${lib} links ${dep}, which sits above it")
          endif()
        elseif(dep MATCHES "^rollix" AND TARGET ${dep})
          list(APPEND faults "${lib} links ${dep}, which is not in docs/ARCHITECTURE.md")
        endif()
      endforeach()
    endif()
  endforeach()

  if(faults)
    list(REMOVE_DUPLICATES faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "The libraries break the order of docs/ARCHITECTURE.md:\n  ${text}")
  endif()

  # The includes now, and again on every build (sources change without a
  # new configure).
  execute_process(COMMAND ${CMAKE_COMMAND} -DROLLIX_SOURCE_DIR=${CMAKE_SOURCE_DIR}
                          -DROLLIX_DATA=${CMAKE_BINARY_DIR}/architecture-data.cmake
                          -P ${CMAKE_SOURCE_DIR}/cmake/ArchitectureIncludes.cmake
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "The includes break the order of docs/ARCHITECTURE.md (above)")
  endif()
  add_custom_target(rollix_architecture ALL
                    COMMAND ${CMAKE_COMMAND} -DROLLIX_SOURCE_DIR=${CMAKE_SOURCE_DIR}
                            -DROLLIX_DATA=${CMAKE_BINARY_DIR}/architecture-data.cmake
                            -P ${CMAKE_SOURCE_DIR}/cmake/ArchitectureIncludes.cmake
                    COMMENT "Checking the includes against docs/ARCHITECTURE.md" VERBATIM)
endfunction()
