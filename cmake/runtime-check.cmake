# Run after a shipped program's link (zorv_release_program): fails when the
# link took one of the C++ runtime's parts that the shipped build keeps out,
# naming the part and what asked for it (from the linker's map).
# - functexcept.o, the library's own std::__throw_* helpers: one that
#   common/URuntime.cpp lacks brings them back, and with them the exception
#   classes of the copy-on-write std::string (cow-stdexcept.o,
#   cow-string-inst.o), about 57 KB. The link does not fail on the twice
#   defined helpers: the program would just grow.
# - vterminate.o, the verbose terminate handler, with the symbol demangler
#   (cp-demangle.o) and printf.
# - string-inst.o, the library's explicit instantiation of std::string, all
#   of whose members the program would carry (code compiled in C++17 mode).
#   cmake -DMAP=<program>.map -P runtime-check.cmake
cmake_minimum_required(VERSION 3.20)
set(kept_out functexcept cow-stdexcept cow-string-inst vterminate cp-demangle string-inst)
file(READ ${MAP} map)
# "Archive member included to satisfy reference by file (symbol)": each
# member's line, then the file and symbol that asked for it
string(FIND "${map}" "\nDiscarded input sections" end)
string(SUBSTRING "${map}" 0 ${end} members)
set(found "")
foreach(part IN LISTS kept_out)
  if(members MATCHES "libstdc\\+\\+\\.a\\(${part}\\.o\\)\n[ \t]+([^\n]+)")
    string(REGEX REPLACE "[ \t]+" " " why "${CMAKE_MATCH_1}")
    list(APPEND found "${part}.o (for ${why})")
  endif()
endforeach()
if(found)
  list(JOIN found "; " found)
  message(FATAL_ERROR "${MAP}: the program links parts of the C++ runtime that the shipped "
    "build keeps out: ${found}. A std::__throw_* helper that common/URuntime.cpp lacks brings "
    "back functexcept.o: add it there.")
endif()
