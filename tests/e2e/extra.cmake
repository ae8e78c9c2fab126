# The end-to-end tests run the built executable on the build's standard pictures, install
# the build with cmake, make a packager's build of the game beside it, and draw their
# reference navigation bars with the game in-process, which needs the game's resources.
target_link_libraries(test_e2e PRIVATE tessarine_resources)
target_compile_definitions(test_e2e PRIVATE TESS_CMAKE_COMMAND="${CMAKE_COMMAND}"
  TESS_CPACK_COMMAND="${CMAKE_CPACK_COMMAND}" TESS_PROJECT_VERSION="${PROJECT_VERSION}"
  TESS_WERROR_SETTING="$<IF:$<BOOL:${TESS_WERROR}>,ON,OFF>")
if(TARGET tessarine)
  add_dependencies(test_e2e tessarine)
endif()
if(TARGET tess_resource_files)
  add_dependencies(test_e2e tess_resource_files)
endif()
