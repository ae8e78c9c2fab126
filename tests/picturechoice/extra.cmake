# The dialog runs in-process with the program's own resources (bitmap 109 for the tree's
# icons), and borrows the game tests' picture and device-folder fixtures.
if(TARGET tessarine_resources)
  target_link_libraries(test_picturechoice PRIVATE tessarine_resources)
endif()
target_sources(test_picturechoice PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/game/fixtures.cpp)
target_include_directories(test_picturechoice PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/game)
