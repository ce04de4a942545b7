# Build helpers shared by every folder of the project.

# The oldest Windows that the programs of a folder run on, as the headers
# take it: Windows XP SP3 (0x0501) for the product, so that a function that
# later Windows added is not declared and can only be reached at run time
# through GetProcAddress. The tests and the stand-in IDEs, which run only
# here, raise it (ZORV_WINDOWS_VERSION at the top of their folders).
set(ZORV_WINDOWS_VERSION 0x0501)

# The product's objects carry the compiler's own form of their code for the
# shipped programs' link-time optimisation (zorv_release_program) beside
# their ordinary code. Every other link of the build (tests, stand-ins,
# layer checks, the benchmark) takes the ordinary code: GCC would otherwise
# optimise each of them at its link as well. A shipped program's -flto
# comes later on its link line, and the last one counts.
add_link_options(-fno-lto)

# Warnings on and treated as errors, the Windows version the headers target,
# and the ANSI ("A") API throughout.
function(zorv_target_options target)
  set(warnings -Wall -Wextra -Wshadow -Werror)
  target_compile_options(${target} PRIVATE
    "$<$<COMPILE_LANGUAGE:C,CXX>:${warnings}>"
    $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>)
  target_compile_definitions(${target} PRIVATE
    WINVER=${ZORV_WINDOWS_VERSION} _WIN32_WINNT=${ZORV_WINDOWS_VERSION} _WIN32_IE=0x0600
    STRICT NOMINMAX)
  zorv_import_through_stubs(${target})
endfunction()

# A program that needs nothing but Windows itself: the C and C++ runtimes
# linked in statically (the win32 thread model: no thread library).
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
# It is compiled as C++20, the rest of the build (tests, stand-ins) as C++17:
# in C++17 mode the library declares std::string an explicit instantiation
# of its own (extern template), so every use calls into its string-inst.o,
# and the program carries all of that object's 200 members: GNU ld for PE
# keeps every piece of .eh_frame (its script's KEEP), and each member's
# unwind entry keeps its code. In C++20 mode the library leaves std::string
# to be instantiated where it is used: the programs hold only the members
# they call. The code needs nothing else of C++20 and stays valid C++17,
# which the tests that include its headers are compiled as.
# Each object also carries the compiler's own form of its code for the
# shipped programs' link-time optimisation (zorv_release_program), beside
# the ordinary code ("fat"), which every other link takes (-fno-lto above).
# -Os gives each unit a private copy of the common body of a constructor's
# or destructor's two entry points (-fdeclone-ctor-dtor), which the link can
# neither share nor drop: std::string's copy and move constructors came
# once per unit that uses them, 25 copies in the setup program.
function(zorv_product_code target)
  target_compile_options(${target} PRIVATE
    "$<$<COMPILE_LANGUAGE:C,CXX>:-Os;-fno-declone-ctor-dtor;-ffunction-sections;-fdata-sections;-flto;-ffat-lto-objects>")
  set_target_properties(${target} PROPERTIES CXX_STANDARD 20)
endfunction()

# Calls into user32, gdi32 and shell32 go through the import stubs instead of
# straight through the import address table (the headers' dllimport is
# switched off as those DLLs' own sources do). The program works the same
# with either; a delay-loaded import (zorv_delay_load) needs the stubs, as
# GNU ld for i386 drops the stub, and with it the first call's way into the
# loader, of a function that is only called through the table.
function(zorv_import_through_stubs target)
  target_compile_definitions(${target} PRIVATE _USER32_ _GDI32_ _SHELL32_)
endfunction()

# A shipped program: the runtime parts it does not use replaced
# (common/URuntime.cpp), the product's code optimised as a whole at the link
# (LTO), unreferenced sections dropped, and after the link its symbols
# moved into <program>.debug beside it, which the program names for a
# debugger (.gnu_debuglink). The linker's map of what went where,
# <program>.map beside it, is what tools/size-map.py reads.
# LTO is what drops the functions that nothing calls: GNU ld for PE keeps
# every .eh_frame piece, and through its unwind entry every function of an
# object that the link takes in (unqnw.exe kept the setup program's
# WriteProductRecord for the IDE catalogue beside it in ide/UBorland.cpp).
# The optimisation runs as one partition: GCC 12 split into several failed
# on this code (an internal compiler error in binds_to_current_def_p), and
# one gives the same code whatever the machine's number of cores.
# The link and the strip run through tools/source-date.sh, which gives them
# SOURCE_DATE_EPOCH (the commit's time unless the caller sets it): the
# header's time stamp is then the same in every build of one commit. Where
# that time cannot be read, the configuration stops here and says why.
function(zorv_release_program target)
  zorv_product_code(${target})
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/common/URuntime.cpp)
  target_link_options(${target} PRIVATE -flto -flto-partition=one
    -Wl,--gc-sections "-Wl,-Map=$<TARGET_FILE:${target}>.map")
  set(stamp ${PROJECT_SOURCE_DIR}/tools/source-date.sh)
  execute_process(COMMAND ${stamp} ${PROJECT_SOURCE_DIR} true
    RESULT_VARIABLE failed ERROR_VARIABLE why)
  if(failed)
    message(FATAL_ERROR "${why}")
  endif()
  # The launcher goes into the generator's command line as it stands: its
  # paths in quotes, for a source tree whose path holds a blank.
  set_property(TARGET ${target} PROPERTY RULE_LAUNCH_LINK "\"${stamp}\" \"${PROJECT_SOURCE_DIR}\"")
  set(exe $<TARGET_FILE:${target}>)
  # objcopy stamps the header anew, with SOURCE_DATE_EPOCH where it is set.
  set(stamped ${stamp} ${PROJECT_SOURCE_DIR})
  # cmake/runtime-check.cmake fails the build of a program that took one of
  # the runtime's parts that common/URuntime.cpp and C++20 mode keep out.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${stamped} ${CMAKE_OBJCOPY} --only-keep-debug ${exe} ${exe}.debug
    COMMAND ${stamped} ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=${exe}.debug ${exe}
    COMMAND ${CMAKE_COMMAND} -DMAP=${exe}.map -P ${PROJECT_SOURCE_DIR}/cmake/runtime-check.cmake
    VERBATIM)
endfunction()

# The program imports these system DLLs delay-loaded: each is loaded on the
# first call into it, from the system folder (they are KnownDLLs, and the
# program has restricted the DLL search before). A mode that never calls
# into one never pays for loading and initialising it. The delay-import
# libraries are made from the toolchain's import libraries, under the same
# names, in a folder searched first.
#   zorv_delay_load(TARGET dll...)
function(zorv_delay_load target)
  # The folder is "delayload" in the folder where the generator runs the
  # link (the target's own for Makefiles, the top of the build tree for
  # Ninja), and the link names it so, by that relative path: GNU ld orders
  # the import tables' pieces by the path of the library they come from, so
  # the path must be the same text in every build folder and with every
  # generator, or the programs' bytes would differ.
  if(CMAKE_GENERATOR MATCHES "^Ninja$")
    set(link_dir ${CMAKE_BINARY_DIR})
  elseif(CMAKE_GENERATOR MATCHES "^Unix Makefiles$")
    get_target_property(link_dir ${target} BINARY_DIR)
  else()
    message(FATAL_ERROR "The build knows where the ${CMAKE_GENERATOR} generator runs the link "
      "only for Unix Makefiles and Ninja: configure with -G \"Unix Makefiles\" or -G Ninja.")
  endif()
  set(dir ${link_dir}/delayload)
  set(defs "")
  foreach(dll IN LISTS ARGN)
    find_library(ZORV_IMPORT_LIB_${dll} NAMES lib${dll}.a REQUIRED)
    zorv_make_delay_library(${dll} ${ZORV_IMPORT_LIB_${dll}} ${dir}/lib${dll}.a)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${dir}/lib${dll}.a)
    list(APPEND defs ${dir}/${dll}.def)
  endforeach()
  target_link_options(${target} BEFORE PRIVATE -Ldelayload)
  # After zorv_release_program's step, which wrote the symbols file: fails
  # the build when a DLL is not delay-loaded after all, or a function lost
  # its stub.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DSYMBOLS=$<TARGET_FILE:${target}>.debug "-DDEFS=${defs}"
            -P ${PROJECT_SOURCE_DIR}/cmake/delayload-check.cmake
    VERBATIM)
endfunction()

# The delay-import library of one DLL, with every function that its import
# library names.
function(zorv_make_delay_library dll import_lib out)
  if(EXISTS ${out} AND NOT ${import_lib} IS_NEWER_THAN ${out})
    return()
  endif()
  execute_process(COMMAND ${CMAKE_NM} ${import_lib}
    OUTPUT_VARIABLE symbols ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
  # "__imp__MessageBoxA@16" is the table entry of MessageBoxA@16.
  string(REGEX MATCHALL "[0-9a-f]+ I __imp__[^\n]+" entries "${symbols}")
  set(def "LIBRARY ${dll}.dll\nEXPORTS\n")
  set(names "")
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE "^[0-9a-f]+ I __imp__" "" name "${entry}")
    list(APPEND names "${name}")
  endforeach()
  list(REMOVE_DUPLICATES names)
  list(SORT names)
  list(JOIN names "\n" lines)
  get_filename_component(dir ${out} DIRECTORY)
  file(MAKE_DIRECTORY ${dir})
  file(WRITE ${dir}/${dll}.def "${def}${lines}\n")
  # --kill-at: the DLL exports the names without the @ and argument size.
  # dlltool names the library's symbols after its output path: given as a
  # bare name, in its folder, so that no build path reaches the program.
  get_filename_component(out_name ${out} NAME)
  execute_process(COMMAND ${CMAKE_DLLTOOL} --kill-at --input-def ${dll}.def
                          --dllname ${dll}.dll --output-delaylib ${out_name}
    WORKING_DIRECTORY ${dir}
    COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# The Wine sessions of a test run besides its first one (tools/wine-session.sh,
# started and ended as CTest fixtures in tests/CMakeLists.txt): the x11
# session on an Xvfb display of its own, for the tests that take pictures,
# and the WoW64 session, a 64-bit prefix where the 32-bit programs run as on
# 64-bit Windows.
set(ZORV_X11_ENVIRONMENT "ZORV_GRAPHICS=x11;ZORV_PREFIX=${ZORV_WINE_DIR}/prefix-x11")
set(ZORV_WOW64_ENVIRONMENT "ZORV_WINEARCH=win64;ZORV_PREFIX=${ZORV_WINE_DIR}/prefix-win64")
# The XP session: a 32-bit prefix of its own where Wine reports Windows XP.
set(ZORV_WINXP_ENVIRONMENT "ZORV_WINVER=winxp;ZORV_PREFIX=${ZORV_WINE_DIR}/prefix-winxp")
# The lanes: sessions like the first (null driver, 32-bit prefix, Windows
# 10), each in a prefix of its own, where the longest tests run beside the
# first session's.
set(ZORV_LANES lane2 lane3 lane4)
foreach(lane ${ZORV_LANES})
  string(TOUPPER ${lane} upper)
  set(ZORV_${upper}_ENVIRONMENT "ZORV_PREFIX=${ZORV_WINE_DIR}/prefix-${lane}")
endforeach()

# Runs a test in a session: its fixture, the lock on its prefix (the tests
# of a session share its prefix and its wineserver, so they run one after
# the other) and its environment. SESSION is "" for the run's first session.
function(zorv_test_session test session)
  if(session STREQUAL "")
    set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED wine_session RESOURCE_LOCK wine_prefix)
    return()
  endif()
  string(TOUPPER ${session} upper)
  set_tests_properties(${test} PROPERTIES
    FIXTURES_REQUIRED wine_${session}_session
    RESOURCE_LOCK wine_${session}_prefix)
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "${ZORV_${upper}_ENVIRONMENT}")
endfunction()

# A GoogleTest program, run by CTest under Wine as one process for all its
# cases. Every test needs a Wine session of the run. GUI runs the test in
# the x11 session, WOW64 in the WoW64 session, SESSION in that lane
# (ZORV_LANES); otherwise it runs in the run's first session (null graphics
# driver, 32-bit prefix). ARGS go to the test program.
#   zorv_add_test(NAME SOURCES ... [LIBS ...] [DEPENDS targets...] [TIMEOUT s]
#                 [GUI | WOW64 | SESSION lane] [ARGS ...])
function(zorv_add_test name)
  cmake_parse_arguments(T "GUI;WOW64" "TIMEOUT;SESSION" "SOURCES;LIBS;DEPENDS;ARGS" ${ARGN})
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
      zorv_test_session(${name} wow64)
    else()
      zorv_test_session(${name} "${T_SESSION}")
    endif()
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
endfunction()

# Splits a test program's cases into parts (GoogleTest's shards), one CTest
# entry each: the program's own entry runs the first part in its session,
# NAME_part2 and so on the others, in the sessions named (one per further
# part; "" for the first session). Every part runs its cases whole, with the
# shared set-up of its own process.
#   zorv_split_test(NAME SESSIONS session...)
function(zorv_split_test name)
  cmake_parse_arguments(T "" "" "SESSIONS" ${ARGN})
  list(LENGTH T_SESSIONS further)
  math(EXPR parts "${further} + 1")
  get_test_property(${name} TIMEOUT timeout)
  get_test_property(${name} COST cost)
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "GTEST_TOTAL_SHARDS=${parts};GTEST_SHARD_INDEX=0")
  set(index 0)
  foreach(session IN LISTS T_SESSIONS)
    math(EXPR index "${index} + 1")
    math(EXPR number "${index} + 1")
    set(part ${name}_part${number})
    add_test(NAME ${part} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    set_tests_properties(${part} PROPERTIES TIMEOUT ${timeout}
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${parts};GTEST_SHARD_INDEX=${index}")
    if(cost)
      set_tests_properties(${part} PROPERTIES COST ${cost})
    endif()
    zorv_test_session(${part} "${session}")
  endforeach()
endfunction()
