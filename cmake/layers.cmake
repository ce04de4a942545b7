# The order of the product's folders, written once: the include check
# (include-order-check.cmake) reads it, and so do the libraries, one per
# folder, z<folder> (zcommon .. zuninstall), linked in this order.
#
#   common  <-  ide  <-  undo  <-  script  <-  setup
#                          ^
#                          +---- uninstall (common, ide, undo)
#
# Each folder uses only the ones before it, so that none of them needs one
# that needs it back; the uninstaller links no script code.
set(ZORV_LAYERS common ide undo script setup uninstall)
# The folders that each one may use, the nearest first (the order of a link).
set(ZORV_LAYER_USES_common "")
set(ZORV_LAYER_USES_ide common)
set(ZORV_LAYER_USES_undo ide common)
set(ZORV_LAYER_USES_script undo ide common)
set(ZORV_LAYER_USES_setup script undo ide common)
set(ZORV_LAYER_USES_uninstall undo ide common)

# Links each folder's library on the libraries of the folders it uses, and
# adds its link check: a DLL made of that library whole (every object of it,
# whether a program would pull it in or not) and of the lower libraries
# only. A call into a folder above it then has nothing to resolve it, and
# the check fails the build naming the symbol; in a program's plain static
# link such a call can be resolved by accident, by an object that something
# else pulled in. The checks (z<folder>-layer-check) build with everything.
# Called once the folders have added their own links: a library that links
# a folder's library outside its order stops the configuration.
#   zorv_link_layers(folder...)   the libraries z<folder> exist
function(zorv_link_layers)
  foreach(layer IN LISTS ARGN)
    get_target_property(links z${layer} LINK_LIBRARIES)
    foreach(link IN LISTS links)
      string(REGEX REPLACE "^z" "" folder "${link}")
      if(folder IN_LIST ZORV_LAYERS AND NOT folder IN_LIST ZORV_LAYER_USES_${layer})
        message(FATAL_ERROR "z${layer} links ${link}: ${layer}/ uses only ${ZORV_LAYER_USES_${layer}}")
      endif()
    endforeach()
  endforeach()
  set(sources ${CMAKE_BINARY_DIR}/layer-check/empty.cpp)
  file(CONFIGURE OUTPUT ${sources} CONTENT "// A link check: all its code is the library's.\n")
  foreach(layer IN LISTS ARGN)
    # The nearest one is enough: its own links bring the rest, in order.
    if(ZORV_LAYER_USES_${layer})
      list(GET ZORV_LAYER_USES_${layer} 0 nearest)
      target_link_libraries(z${layer} PUBLIC z${nearest})
    endif()
    set(check z${layer}-layer-check)
    add_library(${check} MODULE ${sources})
    set_target_properties(${check} PROPERTIES
      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/layer-check
      LINKER_LANGUAGE CXX)
    target_link_libraries(${check} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,z${layer}>")
    target_link_options(${check} PRIVATE -static -static-libgcc -static-libstdc++)
  endforeach()
endfunction()
