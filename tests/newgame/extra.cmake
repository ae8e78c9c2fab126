# The chooser runs the whole game in-process: it needs the program's resources, the game
# tests' picture and folder fixtures and the screens tests' run fixture.
if(TARGET tessarine_resources)
  target_link_libraries(test_newgame PRIVATE tessarine_resources)
endif()
target_sources(test_newgame PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/game/fixtures.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/screens/run_fixture.cpp)
