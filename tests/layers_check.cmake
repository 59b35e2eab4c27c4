# Checks the layering of the tree (run by ctest):
#  1. every source's includes keep the rules (cmake/layer_includes.cmake), and
#     the rules catch what they are there for: probes of an angle-bracket
#     include, a relative include, a folder the layer may not see and another
#     folder's private header fail;
#  2. a forbidden include really fails to compile within a layer's view (with
#     the flags the build gives), an include with angle brackets of the tree
#     fails everywhere, and an allowed one compiles;
#  3. no library uses a symbol of a layer above it
#     (cmake/layer_symbols.cmake), and probes that call one (a machine source
#     calling the host, the system calling a backend, the host calling the
#     system past its entry) fail the check.
# Arguments: SOURCE_DIR, VIEWS (the build's include views), CXX, NM, and
# LIB_<layer> for each layer's library.

cmake_minimum_required(VERSION 3.20)
include(${SOURCE_DIR}/cmake/layers.cmake)

set(failures "")
set(dir ${CMAKE_CURRENT_BINARY_DIR}/layers_probe)
file(REMOVE_RECURSE ${dir})
file(MAKE_DIRECTORY ${dir})

# Runs a rule script; sets <out>_rc and <out>_text.
function(run_rule out script)
  execute_process(COMMAND ${CMAKE_COMMAND} ${ARGN} -P ${SOURCE_DIR}/cmake/${script}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE text)
  set(${out}_rc ${rc} PARENT_SCOPE)
  set(${out}_text "${text}" PARENT_SCOPE)
endfunction()

# ---- 1. include rules
run_rule(tree layer_includes.cmake -DSOURCE_DIR=${SOURCE_DIR})
if(NOT tree_rc EQUAL 0)
  string(APPEND failures "${tree_text}\n")
endif()

# (file in a tree of its own, the include line, what the rules must say; "" for none)
set(include_probes
  "shell/probe.cpp|#include <platform/machine_internal.h>|is included with quotes"
  "host/probe.h|#include <shell/vexdral.h>|is included with quotes"
  "shell/probe.cpp|#include \"../host/home.h\"|a relative include"
  "platform/probe.cpp|#include \"./dos.h\"|a relative include"
  "shell/probe.cpp|#include \"platform/machine_internal.h\"|is private to platform/"
  "host/probe.cpp|#include \"shell/vexdral.h\"|the host layer must not include"
  "platform/probe.cpp|#include \"backends/headless.h\"|the machine layer must not include"
  "common/probe.cpp|#include \"platform/dos.h\"|the common layer must not include"
  "shell/probe.cpp|#include \"platform/dos.h\"|"
  "host/probe.cpp|#include \"shell/entry.h\"|"
  "backends/probe.cpp|#include <png.h>|")
set(n 0)
foreach(p ${include_probes})
  string(REPLACE "|" ";" parts "${p}")
  list(GET parts 0 file)
  list(GET parts 1 line)
  list(LENGTH parts count)
  set(expect "")
  if(count GREATER 2)
    list(GET parts 2 expect)
  endif()
  math(EXPR n "${n} + 1")
  set(tree ${dir}/tree${n})
  get_filename_component(parent ${tree}/${file} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(WRITE ${tree}/${file} "${line}\n")
  run_rule(probe layer_includes.cmake -DSOURCE_DIR=${tree})
  string(REGEX REPLACE "[ \n]+" " " said "${probe_text}")
  if(expect STREQUAL "" AND NOT probe_rc EQUAL 0)
    string(APPEND failures "the include rules refuse ${line} in ${file}:\n${probe_text}\n")
  elseif(NOT expect STREQUAL "" AND probe_rc EQUAL 0)
    string(APPEND failures "the include rules let ${line} in ${file} pass\n")
  elseif(NOT expect STREQUAL "" AND NOT said MATCHES "${file}: .*${expect}")
    string(APPEND failures "the include rules refuse ${line} in ${file}, but not saying \"${expect}\":\n${probe_text}\n")
  endif()
endforeach()

# ---- 2. compiling within a view: (view, include line, should compile)
set(probes
  "system|\"host/home.h\"|NO"
  "system|\"backends/headless.h\"|NO"
  "system|\"platform/dos.h\"|YES"
  "system|<platform/dos.h>|NO"
  "system|<platform/machine_internal.h>|NO"
  "machine|\"shell/vexdral.h\"|NO"
  "machine|\"options/tcommand.h\"|NO"
  "machine|\"host/programs.h\"|NO"
  "machine|\"common/fixedstring.h\"|YES"
  "machine|<common/fixedstring.h>|NO"
  "backends|\"files/tfileman.h\"|NO"
  "backends|\"host/launcher.h\"|NO"
  "host|\"shell/vexdral.h\"|NO"
  "host|\"options/tcommand.h\"|NO"
  "host|\"shell/entry.h\"|YES"
  "host|<shell/entry.h>|NO"
  "common|\"platform/dos.h\"|NO")
foreach(p ${probes})
  string(REPLACE "|" ";" parts "${p}")
  list(GET parts 0 view)
  list(GET parts 1 header)
  list(GET parts 2 expect)
  file(WRITE ${dir}/probe.cpp "#include ${header}\nint main() { return 0; }\n")
  execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only -iquote ${VIEWS}/${view} ${dir}/probe.cpp
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(expect STREQUAL "YES" AND NOT rc EQUAL 0)
    string(APPEND failures "the ${view} view cannot compile an include of ${header}\n")
  elseif(expect STREQUAL "NO" AND rc EQUAL 0)
    string(APPEND failures "the ${view} view compiles an include of ${header}, which it must not\n")
  endif()
endforeach()

# ---- 3. symbols
set(lib_args)
foreach(layer ${VEXDRAL_LAYERS})
  list(APPEND lib_args -DLIB_${layer}=${LIB_${layer}})
endforeach()
run_rule(libs layer_symbols.cmake -DNM=${NM} ${lib_args})
if(NOT libs_rc EQUAL 0)
  string(APPEND failures "${libs_text}\n")
endif()

# (layer the probe joins, its source with % for ;, what the check must say;
# "" when the probe keeps the rules)
set(symbol_probes
  "machine|namespace host { std::string default_home()% }\nstd::string probe() { return host::default_home()% }|the machine layer uses host::default_home"
  "system|namespace backends { int script_key_code(const std::string&)% }\nint probe() { return backends::script_key_code(\"Esc\")% }|the system layer uses backends::script_key_code"
  "system|void ClearMouse()%\nvoid probe() { ClearMouse()% }|"
  "host|void BuildGlobals()%\nvoid probe() { BuildGlobals()% }|the host layer uses BuildGlobals() of the system layer, which it may reach only through shell/entry.h"
  "host|int RunSystem()%\nint probe() { return RunSystem()% }|"
  "common|void ClearMouse()%\nvoid probe() { ClearMouse()% }|the common layer uses ClearMouse() of the system layer")
set(n 0)
foreach(p ${symbol_probes})
  string(REPLACE "|" ";" parts "${p}")
  list(GET parts 0 layer)
  list(GET parts 1 source)
  list(LENGTH parts count)
  set(expect "")
  if(count GREATER 2)
    list(GET parts 2 expect)
  endif()
  string(REPLACE "%" ";" source "${source}")
  math(EXPR n "${n} + 1")
  file(WRITE ${dir}/symbol${n}.cpp "#include <string>\n${source}\n")
  execute_process(COMMAND ${CXX} -std=c++20 -c ${dir}/symbol${n}.cpp -o ${dir}/symbol${n}.o
                  RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE text)
  if(NOT rc EQUAL 0)
    string(APPEND failures "a symbol probe does not compile:\n${text}\n")
    continue()
  endif()
  run_rule(probe layer_symbols.cmake -DNM=${NM} ${lib_args} -DEXTRA_${layer}=${dir}/symbol${n}.o)
  string(REGEX REPLACE "[ \n]+" " " said "${probe_text}")
  if(expect STREQUAL "" AND NOT probe_rc EQUAL 0)
    string(APPEND failures "the symbol check refuses a ${layer} probe that keeps the rules:\n${probe_text}\n")
  elseif(NOT expect STREQUAL "" AND probe_rc EQUAL 0)
    string(APPEND failures "the symbol check lets a ${layer} probe pass that uses a layer above it\n")
  elseif(NOT expect STREQUAL "")
    string(FIND "${said}" "${expect}" at)
    if(at LESS 0)
      string(APPEND failures "the symbol check refuses a ${layer} probe, but not saying \"${expect}\":\n${probe_text}\n")
    endif()
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "Layering broken:\n${failures}")
endif()
message(STATUS "Layers hold")
