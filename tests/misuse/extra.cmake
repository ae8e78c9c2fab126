# The sweep loads real resources (strings, bitmaps, the menu, the icon, the click).
if(TARGET tessarine_resources)
  target_link_libraries(test_misuse PRIVATE tessarine_resources)
endif()
