# The order of the product's folders, written once: the include check
# (include-order-check.cmake) reads it.
#
#   common  <-  ide  <-  undo  <-  script  <-  setup
#                          ^
#                          +---- uninstall (common, ide, undo)
#
# Each folder uses only the ones before it, so that none of them needs one
# that needs it back; the uninstaller links no script code.
set(ZORV_LAYERS common ide undo script setup uninstall)
# The folders that each one may use, the nearest first.
set(ZORV_LAYER_USES_common "")
set(ZORV_LAYER_USES_ide common)
set(ZORV_LAYER_USES_undo ide common)
set(ZORV_LAYER_USES_script undo ide common)
set(ZORV_LAYER_USES_setup script undo ide common)
set(ZORV_LAYER_USES_uninstall undo ide common)
