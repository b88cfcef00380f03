# The RUNPATH of the binaries that link the host library and are installed:
# in the build tree the host library's folder, once installed RUNPATH (an
# $ORIGIN-relative folder).
#
# CMake's own way (install(TARGETS) with INSTALL_RPATH) pads the build tree's
# RUNPATH with separators to leave room for the installed one, and an empty
# entry there is the current folder to the loader: every library would first
# be looked for in the folder a program is started in (a dozen failing opens
# for each), and a library planted there would be loaded. So the build tree's
# RUNPATH is the one folder padded with slashes instead (the loader reads
# "dir///" as "dir/"), and the install copies the binary and rewrites that
# entry in place.
#
#   korvan_install_with_runpath(TARGET DESTINATION RUNPATH)
function(korvan_install_with_runpath target destination runpath)
  if(WIN32)
    # Windows finds the host DLL beside the program: no RUNPATH to keep.
    install(TARGETS ${target} RUNTIME DESTINATION ${destination} LIBRARY DESTINATION ${destination})
    return()
  endif()
  get_target_property(host_dir korvan-host LIBRARY_OUTPUT_DIRECTORY)
  if(NOT host_dir)
    get_target_property(host_dir korvan-host BINARY_DIR)
  endif()
  set(build_runpath "${host_dir}")
  string(LENGTH "${runpath}" wanted)
  string(LENGTH "${build_runpath}" length)
  while(length LESS wanted)
    string(APPEND build_runpath "/")
    math(EXPR length "${length} + 1")
  endwhile()
  set_target_properties(${target} PROPERTIES SKIP_BUILD_RPATH ON)
  target_link_options(${target} PRIVATE "LINKER:-rpath,${build_runpath}")
  if(IS_ABSOLUTE "${destination}")
    set(installed "\$ENV{DESTDIR}${destination}/$<TARGET_FILE_NAME:${target}>")
  else()
    set(installed "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/$<TARGET_FILE_NAME:${target}>")
  endif()
  # An installed copy with another RUNPATH is removed first, not written
  # over: a program running from it keeps its own.
  install(CODE "
    if(EXISTS \"${installed}\" AND NOT IS_SYMLINK \"${installed}\")
      file(RPATH_CHECK FILE \"${installed}\" RPATH \"${runpath}\")
    endif()")
  install(PROGRAMS $<TARGET_FILE:${target}> DESTINATION ${destination})
  # What install(TARGETS) would do after the copy: the installed RUNPATH,
  # and the symbols stripped when asked (cmake --install --strip, CPack).
  install(CODE "
    file(RPATH_CHANGE FILE \"${installed}\" OLD_RPATH \"${build_runpath}\" NEW_RPATH \"${runpath}\")
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" \"${installed}\" RESULT_VARIABLE stripped)
      if(NOT stripped EQUAL 0)
        message(FATAL_ERROR \"cannot strip ${installed}\")
      endif()
    endif()")
endfunction()
