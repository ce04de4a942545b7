# Run after a program's link (zorv_delay_load): fails when the linker has
# dropped the stub of a delay-loaded function. That happens to a function
# that is only called through its import table entry (code compiled without
# zorv_import_through_stubs); the entry then points nowhere, and the first
# call would crash the program.
#   cmake -DNM=nm -DSYMBOLS=<program>.debug -DDEFS="a.def;b.def" -P delayload-check.cmake
cmake_minimum_required(VERSION 3.20)
execute_process(COMMAND ${NM} ${SYMBOLS} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
# A dropped stub is left as an absolute symbol of value 0: "00000000 A _MessageBoxA@16".
string(REGEX MATCHALL "00000000 A _[^\n]+" dropped "${symbols}")
set(delayed "")
foreach(def IN LISTS DEFS)
  file(STRINGS ${def} names)
  list(REMOVE_ITEM names EXPORTS)
  list(FILTER names EXCLUDE REGEX "^LIBRARY ")
  list(APPEND delayed ${names})
endforeach()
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
