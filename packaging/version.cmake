# Runs at every build: writes version.cpp with the project's version and, built in dayframes' own
# git checkout, the commit it was built from; rewritten only when that changed, so nothing else
# rebuilds.
#   cmake -DSOURCE=<tree> -DVERSION=<x.y.z> -DOUT=<file> -P version.cmake
# dayframes' first commit: a checkout whose history holds it is dayframes' own. A tarball's sources
# imported into another repository (a distribution's packaging) name no commit of that one.
set(first_commit 42ee4d66f1cae618b5ce561720db35f3b3f041ec)
set(commit "")
find_program(GIT git)
if(GIT)
  execute_process(COMMAND ${GIT} -C ${SOURCE} rev-parse --show-toplevel
                  OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                  RESULT_VARIABLE not_git)
  execute_process(COMMAND ${GIT} -C ${SOURCE} merge-base --is-ancestor ${first_commit} HEAD
                  OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE not_ours)
  file(REAL_PATH "${SOURCE}" source)
  if(NOT not_git AND NOT not_ours AND EXISTS "${top}")
    file(REAL_PATH "${top}" top)
  endif()
  if(NOT not_git AND NOT not_ours AND top STREQUAL source)
    # --match with no tag: the commit alone, never a tag's name.
    execute_process(COMMAND ${GIT} -C ${SOURCE} describe --always --dirty --abbrev=12 --match=-
                    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                    RESULT_VARIABLE failed)
    if(failed)
      set(commit "")
    endif()
  endif()
endif()
set(text "#include \"version.h\"\n\nconst char* const kProgramVersion = \"${VERSION}\";\nconst char* const kProgramCommit = \"${commit}\";\n")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUT} "${text}")
endif()
