# The program's resources: tess-rc compiles tessarine.rc, with the binary files that
# tools/resgen makes into res/generated/, into a C++ table linked into the executable.
set(TESS_RC_SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/tessarine.rc)
set(TESS_RC_OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/resources.cpp)
set(TESS_RC_DEPENDS tess-rc ${TESS_RC_SCRIPT} tess_resource_files)

# The depfile names every binary file the script read, so that a remade file recompiles
# the table.
add_custom_command(
  OUTPUT ${TESS_RC_OUTPUT}
  COMMAND tess-rc -I ${CMAKE_BINARY_DIR}/res/generated -I ${CMAKE_SOURCE_DIR}/res
          --depfile ${TESS_RC_OUTPUT}.d -o ${TESS_RC_OUTPUT} ${TESS_RC_SCRIPT}
  DEPENDS ${TESS_RC_DEPENDS}
  DEPFILE ${TESS_RC_OUTPUT}.d
  COMMENT "Compiling the resource script tessarine.rc"
  VERBATIM)

add_library(tessarine_resources STATIC ${TESS_RC_OUTPUT})
target_link_libraries(tessarine_resources PUBLIC handheld)
