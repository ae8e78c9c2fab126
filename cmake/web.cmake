# The same program on the web device: configured with emcmake by `make web` (tools/web/build.sh).
# The platform comes from platform/ as on every build, with the web device as its device; the
# resources are the native build's (TESS_HOST_BUILD), since its host tools compile them, and
# the page's file system (TESS_WEB_DATA: the fonts; the pictures are fetched) goes into the
# site's data file.
set(TESS_HOST_BUILD "" CACHE PATH "The native build folder whose host tools made the resources")
set(TESS_WEB_DATA "" CACHE PATH "The files of the site's data file, laid out as the page's file system")
foreach(var TESS_HOST_BUILD TESS_WEB_DATA)
  if(NOT IS_DIRECTORY "${${var}}")
    message(FATAL_ERROR "${var} must name a folder (make web sets it), not '${${var}}'")
  endif()
endforeach()
set(TESS_HOST_RESOURCES ${TESS_HOST_BUILD}/res/resources.cpp)
if(NOT EXISTS ${TESS_HOST_RESOURCES})
  message(FATAL_ERROR "${TESS_HOST_RESOURCES} is missing: build the native resources first")
endif()

# Links go through cmake/web_link.sh, which gives emcc's tools Debian's node modules.
set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "${PROJECT_SOURCE_DIR}/cmake/web_link.sh")

# Optimised for size: the download is the page's start-up.
set(TESS_WEB_OPT -Os)
add_compile_options(${TESS_WEB_OPT})

# The executable: the game (cmake/game.cmake) on the web device, with the resources that the
# native build compiled.
add_executable(tessarine app/main.cpp ${TESS_HOST_RESOURCES})
target_link_libraries(tessarine PRIVATE tessarine_game handheld_web)

# The functions that never wait (cmake/web_leaves.cmake), from the libraries as built.
set(TESS_WEB_LEAVES ${CMAKE_CURRENT_BINARY_DIR}/asyncify-leaves.txt)
set(leaf_libraries handheld_gdi handheld_text handheld_imaging handheld_resources handheld_utf8)
set(leaf_archives)
foreach(lib IN LISTS leaf_libraries)
  list(APPEND leaf_archives $<TARGET_FILE:${lib}>)
endforeach()
set(image_and_font_archives)
foreach(lib freetype jpeg png16 z gif)
  list(APPEND image_and_font_archives ${TESS_WEB_PREFIX}/lib/lib${lib}.a)
endforeach()
# The script takes each list with | between its items.
list(JOIN leaf_archives "|" leaf_list)
list(JOIN image_and_font_archives "|" image_and_font_list)
add_custom_command(OUTPUT ${TESS_WEB_LEAVES}
  COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DPATTERNS=${PROJECT_SOURCE_DIR}/cmake/web_leaves.txt
    "-DLIBRARIES=${image_and_font_list}" "-DLEAF_LIBRARIES=${leaf_list}" -DOUT=${TESS_WEB_LEAVES}
    -P ${PROJECT_SOURCE_DIR}/cmake/web_leaves.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/cmake/web_leaves.cmake ${PROJECT_SOURCE_DIR}/cmake/web_leaves.txt
    ${image_and_font_archives} ${leaf_libraries}
  COMMENT "Listing the functions that never wait"
  VERBATIM)
add_custom_target(tessarine_leaves DEPENDS ${TESS_WEB_LEAVES})
add_dependencies(tessarine tessarine_leaves)

file(GLOB_RECURSE WEB_DATA_FILES CONFIGURE_DEPENDS ${TESS_WEB_DATA}/*)
set_target_properties(tessarine PROPERTIES SUFFIX ".js"
  LINK_DEPENDS "${WEB_DATA_FILES};${TESS_WEB_LEAVES};${PROJECT_SOURCE_DIR}/platform/device/web/web_pre.js")
target_link_options(tessarine PRIVATE
  ${TESS_WEB_OPT}
  # The program's blocking waits suspend to the browser's event loop and resume there.
  "SHELL:-s ASYNCIFY=1"
  "SHELL:-s ASYNCIFY_IMPORTS=[\"tess_web_wait\",\"tess_web_sleep\",\"tess_web_play\",\"tess_web_fetch\"]"
  "SHELL:-s ASYNCIFY_STACK_SIZE=262144"
  # Code that never waits is left as it is (cmake/web_leaves.txt): Asyncify would otherwise
  # instrument every function that makes an indirect call, an allocation among them, and its
  # callers, which makes the program larger and its start slower.
  "SHELL:-s ASYNCIFY_REMOVE=@${TESS_WEB_LEAVES}"
  "SHELL:-s MODULARIZE=1"
  "SHELL:-s EXPORT_NAME=createTessarine"
  # No static data below 64 KiB, where the platform reads a pointer as a MAKEINTRESOURCE
  # number as the handheld does; and memory stays below 2 GiB, under the handles' tag bit.
  "SHELL:-s GLOBAL_BASE=65536"
  "SHELL:-s ALLOW_MEMORY_GROWTH=1"
  "SHELL:-s MAXIMUM_MEMORY=2147483648"
  "SHELL:-s INITIAL_MEMORY=33554432"
  "SHELL:-s ENVIRONMENT=web"
  "SHELL:-s FORCE_FILESYSTEM=1"
  "SHELL:-s EXPORTED_RUNTIME_METHODS=[\"FS\",\"addRunDependency\",\"removeRunDependency\"]"
  "SHELL:-s EXIT_RUNTIME=0"
  "SHELL:--extern-pre-js ${PROJECT_SOURCE_DIR}/platform/device/web/web_pre.js"
  -lidbfs.js
  "SHELL:--preload-file ${TESS_WEB_DATA}@/")
