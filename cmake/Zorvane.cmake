# Build helpers shared by every folder of the project.

# Warnings on and treated as errors, the Windows version the headers target,
# and the ANSI ("A") API throughout.
function(zorv_target_options target)
  set(warnings -Wall -Wextra -Wshadow -Werror)
  target_compile_options(${target} PRIVATE
    "$<$<COMPILE_LANGUAGE:C,CXX>:${warnings}>"
    $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>)
  target_compile_definitions(${target} PRIVATE
    WINVER=0x0601 _WIN32_WINNT=0x0601 _WIN32_IE=0x0600 STRICT NOMINMAX)
endfunction()

# A program that needs nothing but Windows itself: the C and C++ runtimes and
# winpthreads linked in statically.
function(zorv_static_program target)
  target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
endfunction()

# A GUI program of the product.
function(zorv_gui_program target)
  zorv_target_options(${target})
  zorv_static_program(${target})
  target_link_options(${target} PRIVATE -mwindows)
endfunction()

# The Wine sessions of a test run besides its first one (tools/wine-session.sh,
# started and ended as CTest fixtures in tests/CMakeLists.txt): the x11
# session on an Xvfb display of its own, for the tests that take pictures,
# and the WoW64 session, a 64-bit prefix where the 32-bit programs run as on
# 64-bit Windows.
set(ZORV_X11_ENVIRONMENT "ZORV_GRAPHICS=x11;ZORV_PREFIX=${ZORV_WINE_DIR}/prefix-x11")
set(ZORV_WOW64_ENVIRONMENT "ZORV_WINEARCH=win64;ZORV_PREFIX=${ZORV_WINE_DIR}/prefix-win64")

# A GoogleTest program, run by CTest under Wine as one process for all its
# cases. Every test needs a Wine session of the run; the tests of a session
# share its prefix and its wineserver, so they run one after the other. GUI
# runs the test in the x11 session, WOW64 in the WoW64 session, otherwise
# it runs in the run's first session (null graphics driver, 32-bit prefix).
# ARGS go to the test program.
#   zorv_add_test(NAME SOURCES ... [LIBS ...] [DEPENDS targets...] [TIMEOUT s]
#                 [GUI | WOW64] [ARGS ...])
function(zorv_add_test name)
  cmake_parse_arguments(T "GUI;WOW64" "TIMEOUT" "SOURCES;LIBS;DEPENDS;ARGS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  zorv_target_options(${name})
  zorv_static_program(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} zorv_testsupport)
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  if(T_GUI)
    # through the session script, which gives the program the session's display
    add_test(NAME ${name}
      COMMAND ${CMAKE_SOURCE_DIR}/tools/wine-session.sh run ${CMAKE_BINARY_DIR} $<TARGET_FILE:${name}> ${T_ARGS}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    set_tests_properties(${name} PROPERTIES
      FIXTURES_REQUIRED wine_x11_session
      RESOURCE_LOCK wine_x11_prefix
      ENVIRONMENT "${ZORV_X11_ENVIRONMENT}")
  else()
    add_test(NAME ${name} COMMAND ${name} ${T_ARGS} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    if(T_WOW64)
      set_tests_properties(${name} PROPERTIES
        FIXTURES_REQUIRED wine_wow64_session
        RESOURCE_LOCK wine_wow64_prefix
        ENVIRONMENT "${ZORV_WOW64_ENVIRONMENT}")
    else()
      set_tests_properties(${name} PROPERTIES
        FIXTURES_REQUIRED wine_session
        RESOURCE_LOCK wine_prefix)
    endif()
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
endfunction()
