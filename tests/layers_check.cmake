# Checks the layering of the tree (run by ctest):
#  1. every #include "folder/..." of a source names a folder its layer may use;
#  2. a forbidden include really fails to compile within a layer's view, and an
#     allowed one compiles.
# Arguments: SOURCE_DIR, VIEWS (the build's include views), CXX.

set(allowed_common common)
set(allowed_platform common platform)
set(allowed_system common platform shell options files screen help mouse)
set(allowed_backends common platform backends)
set(allowed_host common platform backends host shell/entry.h)

set(layer_of_common common)
set(layer_of_platform platform)
set(layer_of_backends backends)
set(layer_of_host host)
foreach(f shell options files screen help mouse)
  set(layer_of_${f} system)
endforeach()

set(failures "")
foreach(folder common platform backends host shell options files screen help mouse)
  set(layer ${layer_of_${folder}})
  file(GLOB sources ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h)
  foreach(src ${sources})
    file(STRINGS ${src} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" inc "${line}")
      if(inc MATCHES "\\.\\.")
        string(APPEND failures "${src}: relative include \"${inc}\"\n")
        continue()
      endif()
      set(ok FALSE)
      foreach(a ${allowed_${layer}})
        if(inc STREQUAL a OR inc MATCHES "^${a}/")
          set(ok TRUE)
        endif()
      endforeach()
      if(NOT ok AND NOT inc MATCHES "/")
        set(ok TRUE)  # a header of the same folder
      endif()
      if(NOT ok)
        string(APPEND failures "${src}: the ${layer} layer must not include \"${inc}\"\n")
      endif()
      # A folder's private headers (*_internal.h) are its own: other layers
      # use the public ones.
      if(inc MATCHES "^([a-z]+)/[^/]*_internal\\.h$" AND NOT CMAKE_MATCH_1 STREQUAL folder)
        string(APPEND failures "${src}: \"${inc}\" is private to ${CMAKE_MATCH_1}/\n")
      endif()
    endforeach()
  endforeach()
endforeach()

# Probes: (view, header, should compile)
set(probes
  "system|host/home.h|NO"
  "system|backends/headless.h|NO"
  "system|platform/dos.h|YES"
  "machine|shell/vexdral.h|NO"
  "machine|options/tcommand.h|NO"
  "machine|host/programs.h|NO"
  "machine|common/fixedstring.h|YES"
  "backends|files/tfileman.h|NO"
  "backends|host/launcher.h|NO"
  "host|shell/vexdral.h|NO"
  "host|options/tcommand.h|NO"
  "host|shell/entry.h|YES"
  "common|platform/dos.h|NO")
set(dir ${CMAKE_CURRENT_BINARY_DIR}/layers_probe)
file(MAKE_DIRECTORY ${dir})
foreach(p ${probes})
  string(REPLACE "|" ";" parts "${p}")
  list(GET parts 0 view)
  list(GET parts 1 header)
  list(GET parts 2 expect)
  file(WRITE ${dir}/probe.cpp "#include \"${header}\"\nint main() { return 0; }\n")
  execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only -iquote ${VIEWS}/${view} -I${VIEWS}/${view}
                          ${dir}/probe.cpp
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(expect STREQUAL "YES" AND NOT rc EQUAL 0)
    string(APPEND failures "the ${view} view cannot compile an include of ${header}\n")
  elseif(expect STREQUAL "NO" AND rc EQUAL 0)
    string(APPEND failures "the ${view} view compiles an include of ${header}, which it must not see\n")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "Layering broken:\n${failures}")
endif()
message(STATUS "Layers hold")
