# cmake -DSOURCE=<the tree> -DOUT=<a scratch folder> -DWERROR=ON|OFF -P presets.cmake
#
# CMakePresets.json reads, and each native preset configures the tree, in a folder of its
# own under OUT rather than the one it names, so that what an IDE offers is what make
# builds. The web preset, which needs emscripten and the libraries make web builds, is only
# read.
execute_process(COMMAND ${CMAKE_COMMAND} --list-presets=all WORKING_DIRECTORY ${SOURCE}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT output MATCHES "\"web\"")
  message(FATAL_ERROR "CMakePresets.json does not read:\n${output}")
endif()
foreach(preset dev san release packager)
  file(REMOVE_RECURSE ${OUT}/${preset})
  execute_process(COMMAND ${CMAKE_COMMAND} --preset ${preset} -B ${OUT}/${preset} -DTESS_WERROR=${WERROR}
    WORKING_DIRECTORY ${SOURCE} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the ${preset} preset does not configure:\n${output}")
  endif()
  file(REMOVE_RECURSE ${OUT}/${preset})
endforeach()
