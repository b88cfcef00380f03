# Writes the git commit the sources are at, with "-dirty" when files differ
# from it, as a header; "unknown" where there is no git or no repository.
# Run at every build:
#   cmake -DSOURCE_DIR=DIR -DOUTPUT=FILE.h -P KorvanGitCommit.cmake
# The header is rewritten only when its text changes, so that an unchanged
# commit rebuilds nothing.
set(commit unknown)
find_program(KORVAN_GIT git)
if(KORVAN_GIT)
  execute_process(COMMAND ${KORVAN_GIT} -C ${SOURCE_DIR} rev-parse HEAD
                  RESULT_VARIABLE status OUTPUT_VARIABLE head ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(status EQUAL 0 AND head MATCHES "^[0-9a-f]+$")
    set(commit ${head})
    # No optional locks: a build must not hold up git in the same tree.
    execute_process(COMMAND ${KORVAN_GIT} --no-optional-locks -C ${SOURCE_DIR} diff --quiet HEAD --
                    RESULT_VARIABLE changed OUTPUT_QUIET ERROR_QUIET)
    if(NOT changed EQUAL 0)
      string(APPEND commit "-dirty")
    endif()
  endif()
endif()
file(WRITE ${OUTPUT}.new "// Generated at build time: the git commit korvan-sim was built from.\n#pragma once\n\n"
     "namespace app {\n\nconstexpr const char* kGitCommit = \"${commit}\";\n\n}  // namespace app\n")
configure_file(${OUTPUT}.new ${OUTPUT} COPYONLY)
file(REMOVE ${OUTPUT}.new)
