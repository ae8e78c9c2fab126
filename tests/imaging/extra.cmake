# The decoder's tests make their odd files with the tools' image encoders.
target_link_libraries(test_imaging PRIVATE tess_encoders)
