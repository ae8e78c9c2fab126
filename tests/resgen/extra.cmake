# The checks read the files that resgen paints, so those are made first.
if(TARGET tess_resource_files)
  add_dependencies(test_resgen tess_resource_files)
endif()
