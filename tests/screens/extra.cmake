# The screens run the whole game in-process: they need the program's resources and the
# game tests' picture and folder fixtures.
if(TARGET tessarine_resources)
  target_link_libraries(test_screens PRIVATE tessarine_resources)
endif()
target_sources(test_screens PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/game/fixtures.cpp)
