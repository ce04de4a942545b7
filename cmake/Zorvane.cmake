# Build helpers shared by every folder of the project.

# Warnings on and treated as errors, the Windows version the headers target,
# and the ANSI ("A") API throughout.
function(zorv_target_options target)
  set(warnings -Wall -Wextra -Wshadow -Wno-cast-function-type -Werror)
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
  zorv_release_program(${target})
endfunction()

# ---- The shipped build -------------------------------------------------------
#
# The two programs are what users download: no debug information in them,
# nothing of the code and the runtimes that they do not use. The tests run
# against exactly these files.

# The product's own code (its libraries and programs): compiled for size,
# each function and object in a section of its own for the linker.
function(zorv_product_code target)
  target_compile_options(${target} PRIVATE
    "$<$<COMPILE_LANGUAGE:C,CXX>:-Os;-ffunction-sections;-fdata-sections>")
endfunction()

# A shipped program: the runtime parts it does not use replaced
# (common/URuntime.cpp), unreferenced sections dropped, and after the link
# its symbols moved into <program>.debug beside it, which the program names
# for a debugger (.gnu_debuglink).
function(zorv_release_program target)
  zorv_product_code(${target})
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/common/URuntime.cpp)
  target_link_options(${target} PRIVATE -Wl,--gc-sections)
  set(exe $<TARGET_FILE:${target}>)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug ${exe} ${exe}.debug
    COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=${exe}.debug ${exe}
    VERBATIM)
endfunction()

# A GoogleTest program, run by CTest under Wine as one process for all its
# cases. Every test needs the run's Wine session; they share one prefix and
# one wineserver, so they run one after the other.
#   zorv_add_test(NAME SOURCES ... [LIBS ...] [DEPENDS targets...] [GUI])
function(zorv_add_test name)
  cmake_parse_arguments(T "GUI" "TIMEOUT" "SOURCES;LIBS;DEPENDS" ${ARGN})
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
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  set_tests_properties(${name} PROPERTIES
    FIXTURES_REQUIRED wine_session
    RESOURCE_LOCK wine_prefix
    TIMEOUT ${T_TIMEOUT})
endfunction()
