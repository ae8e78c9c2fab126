# Writes the list of functions that Asyncify leaves alone on the web build (cmake/web.cmake):
# the patterns of cmake/web_leaves.txt, every function that the image and font libraries
# define (LIBRARIES: they never call back into code that waits), and the Win32 functions of
# the platform's leaf libraries (LEAF_LIBRARIES; their namespaces are patterns already).
#
#   cmake -DNM=llvm-nm -DPATTERNS=web_leaves.txt -DLIBRARIES=a.a|b.a -DLEAF_LIBRARIES=c.a|d.a
#         -DOUT=list -P cmake/web_leaves.cmake
#
# The names are the demangled ones that the linker gives the functions. A static function
# that several objects define is renamed NAME.1, NAME.2 ... by the optimiser, so it is listed
# with its pattern too. emcc hands the list to wasm-opt as one argument, which the system
# limits to 128 KiB: only C names are listed whole, C++ ones by their namespaces.
foreach(var NM PATTERNS OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "web_leaves.cmake needs -D${var}=...")
  endif()
endforeach()

# The functions an archive defines, by their demangled names.
function(defined_functions archive out)
  execute_process(COMMAND ${NM} --defined-only --demangle ${archive} OUTPUT_VARIABLE text RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${NM} could not read ${archive}")
  endif()
  string(REPLACE ";" "\\;" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(names)
  foreach(line IN LISTS lines)
    # "-------- T name" or "00001234 t name": functions only.
    if(line MATCHES "^[0-9a-f-]+ [TtWw] (.+)$")
      list(APPEND names "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

string(REPLACE "|" ";" LIBRARIES "${LIBRARIES}")
string(REPLACE "|" ";" LEAF_LIBRARIES "${LEAF_LIBRARIES}")
set(lines)
file(STRINGS ${PATTERNS} patterns)
foreach(p IN LISTS patterns)
  if(NOT p MATCHES "^#" AND NOT p STREQUAL "")
    list(APPEND lines "${p}")
  endif()
endforeach()

set(all)
foreach(archive IN LISTS LIBRARIES)
  defined_functions(${archive} names)
  list(APPEND all ${names})
endforeach()
list(SORT all)
set(previous "")
set(twice)
foreach(name IN LISTS all)
  if(name STREQUAL previous)
    list(APPEND twice "${name}.*")
  endif()
  set(previous "${name}")
endforeach()
list(REMOVE_DUPLICATES all)
list(REMOVE_DUPLICATES twice)
list(APPEND lines ${all} ${twice})

foreach(archive IN LISTS LEAF_LIBRARIES)
  defined_functions(${archive} names)
  foreach(name IN LISTS names)
    # A Win32 function, "BitBlt(HDC__*, int, ...)": no namespace, no template.
    if(NOT name MATCHES "::" AND name MATCHES "^[A-Za-z_][A-Za-z0-9_]*\\(")
      list(APPEND lines "${name}")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES lines)
list(JOIN lines "\n" text)
file(WRITE ${OUT}.new "${text}\n")
file(SIZE ${OUT}.new bytes)
if(bytes GREATER 120000)
  message(FATAL_ERROR "the list of functions that never wait is ${bytes} bytes, too long for one argument of wasm-opt")
endif()
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.new)
