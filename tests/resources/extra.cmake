# The resource tests drive the resource compiler as a library and read the table compiled
# from res/tessarine.rc.
target_link_libraries(test_resources PRIVATE tess_rc_lib tessarine_resources)
