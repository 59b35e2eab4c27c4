# The layers of the tree, in one place: the build (CMakeLists.txt), the rule
# scripts it runs (layer_includes.cmake, layer_symbols.cmake) and the layer
# test (tests/layers_check.cmake) all read them from here.
#
#   common    small pieces every layer may use
#   machine   platform/: the DOS machine the system runs on
#   system    shell/ options/ files/ screen/ help/ mouse/: the program itself
#   backends  what presents the machine: a window or a script
#   host      the world around the program
#
# VEXDRAL_LAYERS             the layers, lowest first
# VEXDRAL_LAYER_<layer>      the folders of a layer
# VEXDRAL_USES_<layer>       the layers below it that a layer may use
# VEXDRAL_SEES_<layer>       the folders (or single headers) a layer's sources
#                            may include: its own and those of the layers it uses
# VEXDRAL_ENTRY_<a>_<b>      where layer a may use only part of layer b: the
#                            headers it may include and (VEXDRAL_ENTRY_SYMBOLS_<a>_<b>)
#                            the functions, mangled as nm shows them, it may call

set(VEXDRAL_LAYERS common machine system backends host)

set(VEXDRAL_LAYER_common common)
set(VEXDRAL_LAYER_machine platform)
set(VEXDRAL_LAYER_system shell options files screen help mouse)
set(VEXDRAL_LAYER_backends backends)
set(VEXDRAL_LAYER_host host)

set(VEXDRAL_USES_common)
set(VEXDRAL_USES_machine common)
set(VEXDRAL_USES_system common machine)
set(VEXDRAL_USES_backends common machine)
set(VEXDRAL_USES_host common machine backends system)

# The host reaches the system through shell/entry.h alone.
set(VEXDRAL_ENTRY_host_system shell/entry.h)
set(VEXDRAL_ENTRY_SYMBOLS_host_system _Z9RunSystemv)  # RunSystem()

set(VEXDRAL_FOLDERS)
foreach(layer ${VEXDRAL_LAYERS})
  list(APPEND VEXDRAL_FOLDERS ${VEXDRAL_LAYER_${layer}})
  foreach(folder ${VEXDRAL_LAYER_${layer}})
    set(VEXDRAL_LAYER_OF_${folder} ${layer})
  endforeach()
endforeach()

foreach(layer ${VEXDRAL_LAYERS})
  set(VEXDRAL_SEES_${layer})
  foreach(used ${VEXDRAL_USES_${layer}})
    if(DEFINED VEXDRAL_ENTRY_${layer}_${used})
      list(APPEND VEXDRAL_SEES_${layer} ${VEXDRAL_ENTRY_${layer}_${used}})
    else()
      list(APPEND VEXDRAL_SEES_${layer} ${VEXDRAL_LAYER_${used}})
    endif()
  endforeach()
  list(APPEND VEXDRAL_SEES_${layer} ${VEXDRAL_LAYER_${layer}})
endforeach()
