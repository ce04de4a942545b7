# Run at every build: fails when a product folder includes a header of a
# folder above it. The folders build on each other in one order, each using
# only the ones before it:
#   common <- ide <- undo <- script <- setup
# and the uninstaller's folder beside setup, on common, ide and undo (it
# links no script code). Only includes that name one of these folders
# ("undo/UUndoLog.h") are checked; a generated header ("UVersion.h") and
# the system's are not.
#   cmake -DROOT=<source folder> -P include-order-check.cmake
cmake_minimum_required(VERSION 3.20)

set(folders common ide undo script setup uninstall)
set(uses_common common)
set(uses_ide common ide)
set(uses_undo common ide undo)
set(uses_script common ide undo script)
set(uses_setup common ide undo script setup)
set(uses_uninstall common ide undo uninstall)

set(wrong "")
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE sources ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.c)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
      if(NOT header MATCHES "^([^/]+)/")
        continue()
      endif()
      set(target ${CMAKE_MATCH_1})
      if(target IN_LIST folders AND NOT target IN_LIST uses_${folder})
        file(RELATIVE_PATH name ${ROOT} ${source})
        list(APPEND wrong "${name} includes ${header}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(wrong)
  list(JOIN wrong "\n  " text)
  message(FATAL_ERROR "includes against the order of the folders "
    "(common <- ide <- undo <- script <- setup; uninstall on common, ide, undo):\n  ${text}")
endif()
