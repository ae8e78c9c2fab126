# The end-to-end tests run the built executable on the build's standard pictures, install
# the build with cmake, and draw their reference navigation bars with the game in-process,
# which needs the game's resources.
target_link_libraries(test_e2e PRIVATE tessarine_resources)
target_compile_definitions(test_e2e PRIVATE TESS_CMAKE_COMMAND="${CMAKE_COMMAND}")
if(TARGET tessarine)
  add_dependencies(test_e2e tessarine)
endif()
if(TARGET tess_resource_files)
  add_dependencies(test_e2e tess_resource_files)
endif()
