# The same program on the web device: configured with emcmake by `make web`. The libraries
# come from tools/web/build-deps.sh (TESS_WEB_PREFIX); the resources and the standard pictures
# are made by the native build's host tools (TESS_HOST_BUILD), since those run on the build
# machine, not in the browser.
set(TESS_WEB_PREFIX "" CACHE PATH "The WebAssembly libraries' prefix (tools/web/build-deps.sh)")
set(TESS_HOST_BUILD "" CACHE PATH "The native build folder whose host tools made the resources")
set(TESS_WEB_DATA "" CACHE PATH "The files of the site's data file, laid out as the page's file system")
foreach(var TESS_WEB_PREFIX TESS_HOST_BUILD TESS_WEB_DATA)
  if(NOT IS_DIRECTORY "${${var}}")
    message(FATAL_ERROR "${var} must name a folder (make web sets it), not '${${var}}'")
  endif()
endforeach()
set(TESS_HOST_RESOURCES ${TESS_HOST_BUILD}/res/resources.cpp)
if(NOT EXISTS ${TESS_HOST_RESOURCES})
  message(FATAL_ERROR "${TESS_HOST_RESOURCES} is missing: build the native resources first")
endif()

set(TESS_WEB_FONT /usr/share/wine/fonts/tahoma.ttf)
set(TESS_WEB_BOLD_FONT /usr/share/wine/fonts/tahomabd.ttf)

# emcc's JavaScript tools need acorn, which Debian keeps in /usr/share/nodejs; a node that is
# not Debian's does not look there by itself.
set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs")

# Optimised for size, with the program's blocking waits suspended through Asyncify.
set(TESS_WEB_OPT -Os)
add_compile_options(${TESS_WEB_OPT})

foreach(lib freetype png16 jpeg gif z)
  add_library(web_${lib} STATIC IMPORTED)
  set_target_properties(web_${lib} PROPERTIES IMPORTED_LOCATION ${TESS_WEB_PREFIX}/lib/lib${lib}.a)
endforeach()

file(GLOB_RECURSE WEB_HANDHELD_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/*.cpp)
# The desktop device, and the fallback face's lookup through fontconfig, are the native
# builds'; the web device brings its own (device/web/).
list(FILTER WEB_HANDHELD_SOURCES EXCLUDE REGEX ".*/device/desktop/.*")
list(FILTER WEB_HANDHELD_SOURCES EXCLUDE REGEX ".*/text/fallback_fontconfig\\.cpp$")
add_library(handheld STATIC ${WEB_HANDHELD_SOURCES})
target_include_directories(handheld
  PUBLIC ${CMAKE_SOURCE_DIR}/platform/include
  PRIVATE ${CMAKE_SOURCE_DIR}/platform ${TESS_WEB_PREFIX}/include ${TESS_WEB_PREFIX}/include/freetype2)
target_compile_definitions(handheld PRIVATE
  HANDHELD_DEFAULT_FONT="${TESS_WEB_FONT}" HANDHELD_DEFAULT_BOLD_FONT="${TESS_WEB_BOLD_FONT}")
target_link_libraries(handheld PUBLIC web_freetype web_png16 web_jpeg web_gif web_z)

file(GLOB_RECURSE WEB_GAME_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/app/*.cpp ${CMAKE_SOURCE_DIR}/board/*.cpp ${CMAKE_SOURCE_DIR}/picture/*.cpp
  ${CMAKE_SOURCE_DIR}/newgame/*.cpp ${CMAKE_SOURCE_DIR}/screens/*.cpp)
add_executable(tessarine ${WEB_GAME_SOURCES} ${TESS_HOST_RESOURCES})
target_include_directories(tessarine PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(tessarine PRIVATE handheld)

set(WEB_LIBRARY_JS ${CMAKE_SOURCE_DIR}/platform/device/web/web_device.js)
file(GLOB_RECURSE WEB_DATA_FILES CONFIGURE_DEPENDS ${TESS_WEB_DATA}/*)
set_target_properties(tessarine PROPERTIES SUFFIX ".js" LINK_DEPENDS "${WEB_LIBRARY_JS};${WEB_DATA_FILES}")
target_link_options(tessarine PRIVATE
  ${TESS_WEB_OPT}
  "SHELL:-s ASYNCIFY=1"
  "SHELL:-s ASYNCIFY_IMPORTS=[\"tess_web_wait\",\"tess_web_sleep\",\"tess_web_play\"]"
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
  "SHELL:--js-library ${WEB_LIBRARY_JS}"
  "SHELL:--preload-file ${TESS_WEB_DATA}@/")
