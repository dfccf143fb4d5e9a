# Runs at every build: writes version.cpp with the project's version and, in a git checkout, the
# commit it was built from; rewritten only when that changed, so nothing else rebuilds.
#   cmake -DSOURCE=<tree> -DVERSION=<x.y.z> -DOUT=<file> -P version.cmake
set(commit "")
find_program(GIT git)
if(GIT)
  # --match with no tag: the commit alone, never a tag's name.
  execute_process(COMMAND ${GIT} -C ${SOURCE} describe --always --dirty --abbrev=12 --match=-
                  OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                  RESULT_VARIABLE failed)
  if(failed)
    set(commit "")
  endif()
endif()
set(text "#include \"version.h\"\n\nconst char* const kProgramVersion = \"${VERSION}\";\nconst char* const kProgramCommit = \"${commit}\";\n")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUT} "${text}")
endif()
