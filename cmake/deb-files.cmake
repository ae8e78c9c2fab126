# Run by CPack on the staged install before it packs the .deb, to lay it out as Debian's own
# tools would: the copyright file in the package's documentation folder, where it stands for
# the licence; the changelog there, and the manual pages and the longer documents compressed
# with gzip -9n (no name or time stamp, so that packages are reproducible); the binaries
# stripped of their symbols and of the compiler's notes, as dh_strip does.
set(stage ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
if(NOT EXISTS ${stage})
  set(stage ${CPACK_TEMPORARY_INSTALL_DIRECTORY})
endif()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed)
  if(failed)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${command} failed")
  endif()
endfunction()

set(doc ${stage}/${CPACK_TESS_DOCDIR})
file(MAKE_DIRECTORY ${doc})
file(COPY_FILE ${CPACK_TESS_SOURCE_DIR}/res/deb/copyright ${doc}/copyright)
file(COPY_FILE ${CPACK_TESS_SOURCE_DIR}/res/deb/changelog ${doc}/changelog)
file(REMOVE ${doc}/LICENSE)
# Debian compresses every document of more than 4 KiB, and the changelog whatever its size.
set(compress ${doc}/changelog)
file(GLOB documents ${doc}/*)
foreach(file ${documents})
  file(SIZE ${file} size)
  if(size GREATER 4096 AND NOT file MATCHES "/copyright$")
    list(APPEND compress ${file})
  endif()
endforeach()
file(GLOB pages ${stage}/${CPACK_TESS_MANDIR}/man*/*)
list(APPEND compress ${pages})
list(REMOVE_DUPLICATES compress)
foreach(file ${compress})
  if(NOT file MATCHES "\\.gz$")
    run(gzip -9nf ${file})
  endif()
endforeach()

foreach(binary ${CPACK_TESS_BINARIES})
  set(options --remove-section=.comment --remove-section=.note)
  if(binary MATCHES "\\.so$")
    list(APPEND options --strip-unneeded)
  endif()
  run(${CPACK_TESS_STRIP} ${options} ${stage}/${binary})
endforeach()
