# The include rules of the layers (cmake/layers.cmake), checked on every
# source and header of the layers' folders; the build runs it before it
# compiles any layer, so a broken rule fails the build:
#  - a header of the tree is included with quotes and its path from the top
#    ("platform/dos.h"), or by its name alone from its own folder; never with
#    angle brackets (<platform/dos.h>) and never by a relative path
#    ("../host/home.h"), which would get past the layer's view;
#  - the folder named is one the layer may see;
#  - a folder's private headers (*_internal.h) are its own.
#
#   cmake -DSOURCE_DIR=<top of a tree> [-DSTAMP=<file>] -P layer_includes.cmake
#
# The stamp file is written when the rules hold.

cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)

set(tree_folders ${VEXDRAL_FOLDERS} tests tools fuzz bench)
set(failures "")
foreach(folder ${VEXDRAL_FOLDERS})
  set(layer ${VEXDRAL_LAYER_OF_${folder}})
  file(GLOB sources ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h)
  list(SORT sources)
  foreach(src ${sources})
    file(RELATIVE_PATH name ${SOURCE_DIR} ${src})
    file(STRINGS ${src} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line ${includes})
      if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]*)>")
        set(inc "${CMAKE_MATCH_1}")
        string(REGEX REPLACE "/.*" "" top "${inc}")
        if(inc MATCHES "/" AND top IN_LIST tree_folders)
          string(APPEND failures
                 "${name}: #include <${inc}>: a header of the tree is included with quotes\n")
        endif()
        continue()
      endif()
      if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\"")
        continue()
      endif()
      set(inc "${CMAKE_MATCH_1}")
      if(inc MATCHES "(^|/)\\.\\.?(/|$)")
        string(APPEND failures
               "${name}: #include \"${inc}\": a relative include; name the header from the top of the tree\n")
        continue()
      endif()
      set(ok FALSE)
      if(NOT inc MATCHES "/")
        set(ok TRUE)  # a header of the same folder
      else()
        foreach(seen ${VEXDRAL_SEES_${layer}})
          if(inc STREQUAL seen OR inc MATCHES "^${seen}/")
            set(ok TRUE)
          endif()
        endforeach()
      endif()
      if(NOT ok)
        string(APPEND failures "${name}: the ${layer} layer must not include \"${inc}\"\n")
      endif()
      if(inc MATCHES "^([a-z]+)/[^/]*_internal\\.h$" AND NOT CMAKE_MATCH_1 STREQUAL folder)
        string(APPEND failures "${name}: \"${inc}\" is private to ${CMAKE_MATCH_1}/\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "The layers' include rules are broken:\n${failures}")
endif()
if(STAMP)
  file(WRITE ${STAMP} "the include rules hold\n")
endif()
