# The closing runs are the whole game in-process: the program's resources and the game
# tests' picture and folder fixtures.
if(TARGET tessarine_resources)
  target_link_libraries(test_closing PRIVATE tessarine_resources)
endif()
target_sources(test_closing PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/game/fixtures.cpp)
