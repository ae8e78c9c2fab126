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
  target_link_libraries(tessarine PRIVATE tessarine_game tessarine_resources handheld_desktop)
  install(TARGETS tessarine RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# What desktops and distributions read: the desktop entry and the AppStream metainfo (both
# named by the application's id), the icons and the manual page.
set(TESS_APP_ID io.github.tessarine.Tessarine)
install(FILES ${CMAKE_SOURCE_DIR}/res/${TESS_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/res/${TESS_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 32 48 64 256)
  install(FILES ${CMAKE_BINARY_DIR}/res/generated/icon-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME tessarine.png)
endforeach()
# The manual page names the version and the installed picture folder.
set(TESS_PICTURES_FULL_DIR ${CMAKE_INSTALL_FULL_DATADIR}/tessarine/Pictures)
configure_file(${CMAKE_SOURCE_DIR}/res/tessarine.6.in ${CMAKE_BINARY_DIR}/res/tessarine.6 @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/res/tessarine.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
