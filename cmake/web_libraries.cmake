# The libraries under the platform on the web build: FreeType, libpng, libjpeg-turbo, giflib
# and zlib as tools/web/build-deps.sh built them for WebAssembly into TESS_WEB_PREFIX.
set(TESS_WEB_PREFIX "" CACHE PATH "The WebAssembly libraries' prefix (tools/web/build-deps.sh)")
if(NOT EXISTS ${TESS_WEB_PREFIX}/.complete)
  message(FATAL_ERROR "TESS_WEB_PREFIX must name the prefix that tools/web/build-deps.sh made, not '${TESS_WEB_PREFIX}'")
endif()

# web::NAME for lib/libFILE.a, with the headers and the libraries it needs.
function(tess_web_library name file)
  cmake_parse_arguments(W "" "" "INCLUDES;NEEDS" ${ARGN})
  add_library(web::${name} STATIC IMPORTED GLOBAL)
  set_target_properties(web::${name} PROPERTIES IMPORTED_LOCATION ${TESS_WEB_PREFIX}/lib/lib${file}.a
    INTERFACE_INCLUDE_DIRECTORIES "${TESS_WEB_PREFIX}/include;${W_INCLUDES}" INTERFACE_LINK_LIBRARIES "${W_NEEDS}")
endfunction()

tess_web_library(z z)
tess_web_library(png png16 NEEDS web::z)
tess_web_library(jpeg jpeg)
tess_web_library(gif gif)
tess_web_library(freetype freetype INCLUDES ${TESS_WEB_PREFIX}/include/freetype2 NEEDS web::z)
