# The game itself: every source of the game's folders except the process entry point
# goes into one library, so that tests can run the game in-process.
file(GLOB_RECURSE TESS_GAME_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/app/*.cpp
  ${CMAKE_SOURCE_DIR}/board/*.cpp
  ${CMAKE_SOURCE_DIR}/picture/*.cpp
  ${CMAKE_SOURCE_DIR}/newgame/*.cpp
  ${CMAKE_SOURCE_DIR}/screens/*.cpp)
list(FILTER TESS_GAME_SOURCES EXCLUDE REGEX ".*/app/main\\.cpp$")

if(TESS_GAME_SOURCES)
  add_library(tessarine_game STATIC ${TESS_GAME_SOURCES})
else()
  add_library(tessarine_game INTERFACE)
endif()
get_target_property(_game_type tessarine_game TYPE)
if(_game_type STREQUAL "INTERFACE_LIBRARY")
  target_include_directories(tessarine_game INTERFACE ${CMAKE_SOURCE_DIR})
  target_link_libraries(tessarine_game INTERFACE handheld)
else()
  target_include_directories(tessarine_game PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(tessarine_game PUBLIC handheld)
endif()

if(EXISTS ${CMAKE_SOURCE_DIR}/app/main.cpp)
  add_executable(tessarine ${CMAKE_SOURCE_DIR}/app/main.cpp)
  # The whole platform, exported, for the desktop module that the executable loads.
  target_link_libraries(tessarine PRIVATE tessarine_game tessarine_resources)
  target_link_options(tessarine PRIVATE "LINKER:--whole-archive" "$<TARGET_FILE:handheld>"
    "LINKER:--no-whole-archive")
  set_target_properties(tessarine PROPERTIES ENABLE_EXPORTS ON)
  add_dependencies(tessarine handheld_desktop)
  install(TARGETS tessarine RUNTIME DESTINATION bin)
  install(TARGETS handheld_desktop LIBRARY DESTINATION ${HANDHELD_DESKTOP_MODULE_DIR})
endif()

# A desktop entry and the icon, where Linux desktops look for them.
include(GNUInstallDirs)
install(FILES ${CMAKE_SOURCE_DIR}/res/tessarine.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 32 48 64 256)
  install(FILES ${CMAKE_BINARY_DIR}/res/generated/icon-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME tessarine.png)
endforeach()
