# The build's two checks of the folders' order, on planted fixtures.
#
# PART=includes: the include check (cmake/include-order-check.cmake) on
# fixtures/include-order, a tree of includes against the order in every
# spelling beside allowed ones: it must name exactly the planted ones.
#
# PART=link: a project of four layers (fixtures/layer-link), built with the
# build's own link checks (cmake/layers.cmake), in which undo/ calls into
# script/ beside allowed calls: undo's check must fail on that call alone,
# and the layer above, which may make it, links.
#
#   cmake -DPART=includes|link -DSOURCE=<source folder> -DBINARY=<build folder> -P layers.cmake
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
elseif(PART STREQUAL "link")
  set(project ${BINARY}/layer-link)
  file(REMOVE_RECURSE ${project})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE}/tests/fixtures/layer-link -B ${project} -G "Unix Makefiles"
            -DCMAKE_TOOLCHAIN_FILE=${SOURCE}/cmake/mingw32.cmake -DZORV_SOURCE=${SOURCE}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the planted project does not configure:\n${output}")
  endif()
  # -k: every check is tried, not only those before the first that fails.
  execute_process(
    COMMAND ${CMAKE_COMMAND} --build ${project} -- -k
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(REGEX MATCHALL "undefined reference to `[^']+'" undefined "${output}")
  list(REMOVE_DUPLICATES undefined)
  if(result EQUAL 0 OR NOT undefined STREQUAL "undefined reference to `PlantedScriptCall()'")
    message(FATAL_ERROR "the undo layer's check must fail on its call into script/ alone:\n${output}")
  endif()
  foreach(check zcommon-layer-check zide-layer-check zscript-layer-check)
    if(NOT output MATCHES "Built target ${check}\n")
      message(FATAL_ERROR "${check} did not link:\n${output}")
    endif()
  endforeach()
else()
  message(FATAL_ERROR "PART=includes or PART=link")
endif()
