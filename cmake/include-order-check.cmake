# Run at every build: fails when a product folder includes a header of a
# folder that it may not use (the order in layers.cmake). Each include is
# followed to the file that the compiler would take, whatever its spelling
# ("undo/UUndoLog.h", "../script/UScript.h", "./script/UScript.h",
# <script/UScript.h>, "UnDo.h" beside the including file, a path through
# "..", a backslash, a link): a quoted name is looked for beside the
# including file first, then in the source folder, which every product
# library has on its include path; a name in angle brackets in the source
# folder. The folder of the file found decides. A header that neither has
# (a generated one such as "UVersion.h", the system's) is not this check's
# affair. An include that names its header through a macro cannot be
# followed, and is refused.
#   cmake -DROOT=<source folder> -P include-order-check.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)

file(REAL_PATH ${ROOT} root)

# An include line: blanks and comments may stand before and after the "#"
# and after the keyword; then comes the name, in quotes or angle brackets,
# or a macro.
set(blank "([ \t]|/\\*([^*]|\\*+[^*/])*\\*+/)*")
set(directive "^${blank}#${blank}(include_next|include|import)${blank}")

# The file (its real path) that an include of name from source reaches,
# or "" when neither place has it.
function(resolve source kind name out)
  string(REPLACE "\\" "/" name "${name}")
  get_filename_component(dir ${source} DIRECTORY)
  set(places "")
  if(IS_ABSOLUTE "${name}")
    set(places "${name}")
  else()
    if(kind STREQUAL "quoted")
      list(APPEND places "${dir}/${name}")
    endif()
    list(APPEND places "${root}/${name}")
  endif()
  foreach(place IN LISTS places)
    if(EXISTS "${place}" AND NOT IS_DIRECTORY "${place}")
      file(REAL_PATH "${place}" real)
      set(${out} "${real}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

set(wrong "")
foreach(folder IN LISTS ZORV_LAYERS)
  set(allowed ${folder} ${ZORV_LAYER_USES_${folder}})
  set(patterns "")
  foreach(ext h hh hpp hxx inc inl ipp c cc cpp cxx)
    list(APPEND patterns ${root}/${folder}/*.${ext})
  endforeach()
  file(GLOB_RECURSE sources ${patterns})
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH name ${root} ${source})
    file(READ ${source} text)
    # A line continued with a backslash is one line to the preprocessor; a
    # semicolon would split the list below.
    string(REGEX REPLACE "\\\\\r?\n" "" text "${text}")
    string(REPLACE ";" "," text "${text}")
    string(REPLACE "[" "(" text "${text}")  # a bracket would hold the list's separators
    string(REPLACE "]" ")" text "${text}")
    string(REPLACE "\r" "" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "${directive}")
        continue()
      endif()
      string(REGEX REPLACE "${directive}" "" operand "${line}")
      if(operand MATCHES "^\"([^\"]*)\"")
        set(kind quoted)
      elseif(operand MATCHES "^<([^>]*)>")
        set(kind angle)
      else()
        list(APPEND wrong "${name} includes through a macro, which this check cannot follow: ${line}")
        continue()
      endif()
      set(header "${CMAKE_MATCH_1}")
      resolve(${source} ${kind} "${header}" found)
      if(NOT found)
        continue()
      endif()
      file(RELATIVE_PATH inside ${root} ${found})
      if(inside MATCHES "^\\.\\./")
        continue()  # outside the source folder: the system's or the toolchain's
      endif()
      string(REGEX REPLACE "/.*" "" target "${inside}")
      if(NOT target IN_LIST allowed)
        if(kind STREQUAL "quoted")
          set(written "\"${header}\"")
        else()
          set(written "<${header}>")
        endif()
        if(kind STREQUAL "quoted" AND inside STREQUAL header)
          list(APPEND wrong "${name} includes ${inside}")
        else()
          list(APPEND wrong "${name} includes ${inside} as ${written}")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(wrong)
  list(JOIN wrong "\n  " text)
  message(FATAL_ERROR "includes against the order of the folders "
    "(common <- ide <- undo <- script <- setup; uninstall on common, ide, undo):\n  ${text}")
endif()
