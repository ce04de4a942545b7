# The build's check of the folders' order, on planted fixtures.
#
# PART=includes: the include check (cmake/include-order-check.cmake) on
# fixtures/include-order, a tree of includes against the order in every
# spelling beside allowed ones: it must name exactly the planted ones.
#
#   cmake -DPART=includes -DSOURCE=<source folder> -DBINARY=<build folder> -P layers.cmake
cmake_minimum_required(VERSION 3.20)

if(PART STREQUAL "includes")
  set(expected
    "common/UPlanted.h includes ide/UBorland.h"
    "undo/UPlanted.cpp includes script/UScript.h"
    "undo/UPlanted.cpp includes script/UScriptItems.h as \"../script/UScriptItems.h\""
    "undo/UPlanted.cpp includes script/UScriptRun.h as \"./script/UScriptRun.h\""
    "undo/UPlanted.cpp includes script/UScript.h as <script/UScript.h>"
    "undo/UPlanted.cpp includes script/UScriptItems.h as \"undo/../script/UScriptItems.h\""
    "undo/UPlanted.cpp includes script/UScriptRun.h as \"..\\script\\UScriptRun.h\""
    "undo/UPlanted.cpp includes setup/UWizard.h as \"../setup/UWizard.h\""   # comments around the keyword
    "undo/UPlanted.cpp includes setup/UPage.h as \"../setup/UPage.h\""       # the line continued
    "undo/UPlanted.cpp includes tests/support/ZTest.h as \"../tests/support/ZTest.h\""
    "undo/UPlanted.cpp includes through a macro, which this check cannot follow: #include PLANTED_HEADER"
    "undo/deeper/UPlanted.h includes script/UScript.h as \"../../script/UScript.h\""
    "uninstall/UPlanted.h includes script/UScriptItems.h"
    "uninstall/UPlanted.h includes setup/UWizard.h as <setup/UWizard.h>")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DROOT=${SOURCE}/tests/fixtures/include-order
            -P ${SOURCE}/cmake/include-order-check.cmake
    RESULT_VARIABLE result ERROR_VARIABLE output)
  if(result EQUAL 0)
    message(FATAL_ERROR "the include check passed the planted includes:\n${output}")
  endif()
  # Each refusal on a line of its own, indented.
  string(REGEX MATCHALL "\n    [^\n]+" found "${output}")
  list(TRANSFORM found REPLACE "^\n    " "")
  if(NOT found STREQUAL expected)
    list(JOIN expected "\n  " want)
    list(JOIN found "\n  " got)
    message(FATAL_ERROR "the include check named\n  ${got}\ninstead of\n  ${want}")
  endif()
  # The source tree itself passes.
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DROOT=${SOURCE} -P ${SOURCE}/cmake/include-order-check.cmake
    RESULT_VARIABLE result ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the include check refused the source tree:\n${output}")
  endif()
else()
  message(FATAL_ERROR "PART=includes")
endif()
