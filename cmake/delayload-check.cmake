# Run after a program's link (zorv_delay_load): fails when a DLL that the
# program is to load delay-loaded is not, or when the linker has dropped the
# stub of a delay-loaded function.
# - A DLL is delay-loaded when the link found its delay-import library: the
#   program then has the DLL's delay-import descriptor and no import
#   descriptor of it. A link that did not find that library (a wrong -L
#   folder) takes the toolchain's import library without a word, and the
#   program would load the DLL at its start.
# - A stub is dropped for a function that is only called through its import
#   table entry (code compiled without zorv_import_through_stubs); the entry
#   then points nowhere, and the first call would crash the program.
#   cmake -DNM=nm -DSYMBOLS=<program>.debug -DDEFS="a.def;b.def" -P delayload-check.cmake
cmake_minimum_required(VERSION 3.20)
execute_process(COMMAND ${NM} ${SYMBOLS} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
set(direct "")
set(delayed "")
foreach(def IN LISTS DEFS)
  file(STRINGS ${def} names)
  # "LIBRARY user32.dll": the delay-import library is libuser32.a
  list(FILTER names INCLUDE REGEX "^LIBRARY ")
  string(REGEX REPLACE "^LIBRARY ([^.]+)\\.dll$" "\\1" dll "${names}")
  if(NOT symbols MATCHES " __DELAY_IMPORT_DESCRIPTOR_lib${dll}_a\n" OR
     symbols MATCHES " __head_(lib32_)?lib${dll}_a\n")
    list(APPEND direct ${dll})
  endif()
  file(STRINGS ${def} names)
  list(REMOVE_ITEM names EXPORTS)
  list(FILTER names EXCLUDE REGEX "^LIBRARY ")
  list(APPEND delayed ${names})
endforeach()
if(direct)
  message(FATAL_ERROR "${SYMBOLS}: the program does not load ${direct} delay-loaded: "
    "the link did not find the delay-import libraries (zorv_delay_load's -L folder).")
endif()
# A dropped stub is left as an absolute symbol of value 0: "00000000 A _MessageBoxA@16".
string(REGEX MATCHALL "00000000 A _[^\n]+" dropped "${symbols}")
set(broken "")
foreach(entry IN LISTS dropped)
  string(REGEX REPLACE "^00000000 A _" "" name "${entry}")
  if(name IN_LIST delayed)
    list(APPEND broken ${name})
  endif()
endforeach()
if(broken)
  message(FATAL_ERROR "delay-loaded functions without their stub in ${SYMBOLS}: ${broken}\n"
    "Compile the code that calls them with zorv_import_through_stubs.")
endif()
