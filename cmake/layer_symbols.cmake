# The link-time rule of the layers (cmake/layers.cmake): no library uses a
# symbol that a layer it may not use defines. The build runs it on the
# libraries once they are built, so a function of a layer above that a source
# declares for itself and calls (the include rules cannot see that) fails the
# build as well.
#
#   cmake -DNM=<nm> -DLIB_common=<lib> -DLIB_machine=<lib> -DLIB_system=<lib>
#         -DLIB_backends=<lib> -DLIB_host=<lib> [-DEXTRA_<layer>=<files>]
#         [-DSTAMP=<file>]
#         -P layer_symbols.cmake
#
# Each LIB_<layer> is the layer's library; EXTRA_<layer> (optional) more object
# files that count as part of it. A symbol belongs to the layer whose library defines it for
# good (code or data: nm's T D B R G S C); weak definitions (inline functions,
# templates; W V u) belong to no one. The stamp file is written when the rule
# holds.

cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)

if(NOT NM)
  message(FATAL_ERROR "layer_symbols.cmake: NM is not set")
endif()

function(nm_lines out)
  execute_process(COMMAND ${NM} ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} ${ARGN} failed: ${err}")
  endif()
  # nm's names are mangled: no ";" or blank in them.
  string(REGEX REPLACE "\n" ";" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The owner of each symbol defined for good.
foreach(layer ${VEXDRAL_LAYERS})
  if(NOT LIB_${layer})
    message(FATAL_ERROR "layer_symbols.cmake: LIB_${layer} is not set")
  endif()
  nm_lines(lines -g --defined-only ${LIB_${layer}} ${EXTRA_${layer}})
  foreach(line ${lines})
    if(line MATCHES "^[0-9a-fA-F]* ?[TDBRGSC] ([^ ]+)$")
      set(owner_${CMAKE_MATCH_1} ${layer})
    endif()
  endforeach()
endforeach()

# The entry points a layer may use of one it sees only in part, mangled.
foreach(layer ${VEXDRAL_LAYERS})
  foreach(used ${VEXDRAL_USES_${layer}})
    foreach(sym ${VEXDRAL_ENTRY_SYMBOLS_${layer}_${used}})
      set(entry_${layer}_${used}_${sym} TRUE)
    endforeach()
  endforeach()
endforeach()

set(failures "")
foreach(layer ${VEXDRAL_LAYERS})
  nm_lines(lines -u ${LIB_${layer}} ${EXTRA_${layer}})
  set(seen "")
  foreach(line ${lines})
    if(NOT line MATCHES "^ *U ([^ ]+)$")
      continue()
    endif()
    set(sym ${CMAKE_MATCH_1})
    set(owner ${owner_${sym}})
    if(NOT owner OR owner STREQUAL layer OR DEFINED seen_${layer}_${sym})
      continue()
    endif()
    set(seen_${layer}_${sym} TRUE)
    if(NOT owner IN_LIST VEXDRAL_USES_${layer})
      string(APPEND failures "the ${layer} layer uses ${sym} of the ${owner} layer\n")
    elseif(DEFINED VEXDRAL_ENTRY_SYMBOLS_${layer}_${owner} AND NOT entry_${layer}_${owner}_${sym})
      string(APPEND failures
             "the ${layer} layer uses ${sym} of the ${owner} layer, which it may reach only through ${VEXDRAL_ENTRY_${layer}_${owner}}\n")
    endif()
  endforeach()
endforeach()

if(failures)
  find_program(CXXFILT c++filt)
  if(CXXFILT)
    string(RANDOM LENGTH 12 tag)
    set(listing ${CMAKE_CURRENT_BINARY_DIR}/layer_symbols-${tag}.txt)
    file(WRITE ${listing} "${failures}")
    execute_process(COMMAND ${CXXFILT} INPUT_FILE ${listing} OUTPUT_VARIABLE failures)
    file(REMOVE ${listing})
  endif()
  message(FATAL_ERROR "The layers' symbols cross upward:\n${failures}")
endif()
if(STAMP)
  file(WRITE ${STAMP} "no symbol crosses upward\n")
endif()
