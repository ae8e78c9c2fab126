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

# emcc's JavaScript tools need acorn, which Debian keeps in /usr/share/nodejs; a node that is
# not Debian's does not look there by itself.
set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs")

# Optimised for size: the download is the page's start-up.
set(TESS_WEB_OPT -Os)
add_compile_options(${TESS_WEB_OPT})

# The executable: the game (cmake/game.cmake) on the web device, with the resources that the
# native build compiled.
add_executable(tessarine app/main.cpp ${TESS_HOST_RESOURCES})
target_link_libraries(tessarine PRIVATE tessarine_game handheld_web)
file(GLOB_RECURSE WEB_DATA_FILES CONFIGURE_DEPENDS ${TESS_WEB_DATA}/*)
set_target_properties(tessarine PROPERTIES SUFFIX ".js" LINK_DEPENDS "${WEB_DATA_FILES}")
target_link_options(tessarine PRIVATE
  ${TESS_WEB_OPT}
  # The program's blocking waits suspend to the browser's event loop and resume there.
  "SHELL:-s ASYNCIFY=1"
  "SHELL:-s ASYNCIFY_IMPORTS=[\"tess_web_wait\",\"tess_web_sleep\",\"tess_web_play\",\"tess_web_fetch\"]"
  "SHELL:-s ASYNCIFY_STACK_SIZE=262144"
  # The image and font libraries never reach a wait: the callbacks they make (reads from
  # memory, error exits) return at once. Leaving their functions as they are keeps the
  # download smaller; names outside these prefixes are instrumented as usual.
  "SHELL:-s ASYNCIFY_REMOVE=[\"FT_*\",\"ft_*\",\"tt_*\",\"TT_*\",\"af_*\",\"sfnt_*\",\"ps_*\",\"gray_*\",\"png_*\",\"jpeg_*\",\"inflate*\",\"DGif*\",\"Gif*\"]"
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
  -lidbfs.js
  "SHELL:--preload-file ${TESS_WEB_DATA}@/")
