# The in-process runs of the whole game need the program's own resources.
if(TARGET tessarine_resources)
  target_link_libraries(test_game PRIVATE tessarine_resources)
endif()
