# The game itself: every source of the game's folders but the process entry point goes into
# one library, so that tests can run the game in-process. It sees the platform only through
# the public headers (platform/include/handheld/).
add_library(tessarine_game STATIC
  app/app.cpp app/game_start.cpp app/main_window.cpp app/startup.cpp
  board/drag.cpp board/ecran.cpp board/feedback.cpp board/rules.cpp board/stylus.cpp
  newgame/directory_view.cpp newgame/newgame.cpp newgame/select_picture.cpp
  picture/picture.cpp picture/resource_block.cpp
  screens/info_screen.cpp screens/reklama.cpp)
target_include_directories(tessarine_game PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(tessarine_game PUBLIC handheld)

# The native executable and what it installs; the web build makes its own executable
# (cmake/web.cmake) and installs nothing.
if(NOT EMSCRIPTEN)
  # tess_desktop_program(<target>): links the whole platform (every library of
  # platform/CMakeLists.txt's list) into the executable and exports it, for the desktop
  # module that the executable loads.
  function(tess_desktop_program target)
    get_property(platform GLOBAL PROPERTY HANDHELD_LIBRARIES)
    set(whole "LINKER:--whole-archive")
    foreach(lib ${platform})
      list(APPEND whole "$<TARGET_FILE:${lib}>")
    endforeach()
    list(APPEND whole "LINKER:--no-whole-archive")
    target_link_options(${target} PRIVATE ${whole})
    set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
    add_dependencies(${target} handheld_desktop)
  endfunction()

  add_executable(tessarine app/main.cpp)
  target_link_libraries(tessarine PRIVATE tessarine_game tessarine_resources handheld_program)
  tess_desktop_program(tessarine)
  install(TARGETS tessarine RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(TARGETS handheld_desktop LIBRARY DESTINATION ${HANDHELD_DESKTOP_MODULE_DIR})

  # What desktops and distributions read: the desktop entry and the AppStream metainfo (both
  # named by the application's id), the icons and the manual page.
  install(FILES ${CMAKE_SOURCE_DIR}/res/${TESS_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${CMAKE_SOURCE_DIR}/res/${TESS_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  foreach(size 16 32 48 64 128 256)
    install(FILES ${CMAKE_BINARY_DIR}/res/generated/icon-${size}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
      RENAME tessarine.png)
  endforeach()
  # The player's documents: the README, the release notes and the licence.
  set(TESS_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/tessarine)
  install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/NEWS.md ${CMAKE_SOURCE_DIR}/LICENSE
    DESTINATION ${TESS_DOC_DIR})
  # The manual page names the version and the installed picture folder.
  set(TESS_PICTURES_FULL_DIR ${CMAKE_INSTALL_FULL_DATADIR}/tessarine/Pictures)
  configure_file(${CMAKE_SOURCE_DIR}/res/tessarine.6.in ${CMAKE_BINARY_DIR}/res/tessarine.6 @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/res/tessarine.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
endif()
