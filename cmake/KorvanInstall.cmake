# What `cmake --install` puts where, and the Debian package (CPack). The
# installed program finds everything relative to its own folder, so a moved
# prefix keeps working:
#   PREFIX/bin/korvan-sim                     the runner (RPATH $ORIGIN/../lib/korvan3)
#   PREFIX/bin/korvan-sim-run                 its `run` alone, which a sweep runs for each case
#   PREFIX/lib/korvan3/libkorvan-host.so      the headless host, private to the runner
#   PREFIX/lib/korvan3/modules/KORVAN3.so     the module, where the runner looks by default
#   PREFIX/share/korvan3/examples/            the examples (scenarios and scripts)
#   PREFIX/share/korvan3/web/                 the viewer page of serve and view, with three.js
#   PREFIX/share/doc/korvan3/                 the README and the documents of docs/
#   PREFIX/share/man/man1/korvan-sim.1        the man page, made from the help texts
#   PREFIX/share/bash-completion/completions/korvan-sim
#   PREFIX/lib/python3/dist-packages/korvan3/  the Python package: korvan3.sweep, and the module
#                                              korvan3._core (python/; RPATH to the host library above)
# On Windows the host DLL sits beside the program, where Windows looks for it.

# RUNPATHs: cmake/KorvanRunpath.cmake.
korvan_install_with_runpath(korvan-sim ${CMAKE_INSTALL_BINDIR} "$ORIGIN/${KORVAN_LIBDIR_FROM_BIN}")
if(TARGET korvan-sim-run)
  korvan_install_with_runpath(korvan-sim-run ${CMAKE_INSTALL_BINDIR} "$ORIGIN/${KORVAN_LIBDIR_FROM_BIN}")
endif()
install(TARGETS korvan-host
        LIBRARY DESTINATION ${KORVAN_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        ARCHIVE EXCLUDE_FROM_ALL)
# The module needs the host library, which the runner has loaded already;
# its own RUNPATH serves other programs that load it.
korvan_install_with_runpath(KORVAN3 ${KORVAN_INSTALL_MODULESDIR} "$ORIGIN/..")
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${KORVAN_INSTALL_EXAMPLESDIR})
# The viewer page, the parts of three.js it loads and its maps, so that
# nothing comes from elsewhere at run time.
# Debian's files are links into its own tree: the files they name are copied.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/web/ DESTINATION ${KORVAN_INSTALL_WEBDIR})
foreach(part build/three.min.js examples/js/controls/OrbitControls.js)
  get_filename_component(file ${KORVAN_THREE_DIR}/${part} REALPATH)
  get_filename_component(folder ${part} DIRECTORY)
  get_filename_component(name ${part} NAME)
  install(FILES ${file} DESTINATION ${KORVAN_INSTALL_WEBDIR}/three/${folder} RENAME ${name})
endforeach()
install(FILES ${KORVAN_MAPS_DIR}/earth-coast.json DESTINATION ${KORVAN_INSTALL_WEBDIR}/maps)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR} FILES_MATCHING PATTERN "*.md")
# The Python package, where Debian's python3 looks under /usr; it finds the
# program four folders up (PREFIX/bin). The sweep it drives is POSIX only.
if(NOT WIN32)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/python/korvan3 DESTINATION ${KORVAN_INSTALL_PYTHONDIR}
          FILES_MATCHING PATTERN "*.py" PATTERN "__pycache__" EXCLUDE)
endif()

# The man page and the bash completion come from the built program's help
# texts; a cross-built program cannot run here to give them.
if(NOT CMAKE_CROSSCOMPILING)
  set(KORVAN_MAN_PAGE ${CMAKE_BINARY_DIR}/help/korvan-sim.1)
  set(KORVAN_COMPLETION ${CMAKE_BINARY_DIR}/help/korvan-sim.bash)
  add_custom_command(OUTPUT ${KORVAN_MAN_PAGE} ${KORVAN_COMPLETION}
                     COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:korvan-sim> -DVERSION=${PROJECT_VERSION}
                             -DMAN_PAGE=${KORVAN_MAN_PAGE} -DCOMPLETION=${KORVAN_COMPLETION}
                             -DCOMPLETION_TEMPLATE=${CMAKE_SOURCE_DIR}/cmake/korvan-sim-completion.bash.in
                             -P ${CMAKE_SOURCE_DIR}/cmake/KorvanHelpFiles.cmake
                     DEPENDS korvan-sim ${CMAKE_SOURCE_DIR}/cmake/KorvanHelpFiles.cmake
                             ${CMAKE_SOURCE_DIR}/cmake/korvan-sim-completion.bash.in
                     COMMENT "Making the man page and the bash completion of korvan-sim")
  add_custom_target(korvan_help_files ALL DEPENDS ${KORVAN_MAN_PAGE} ${KORVAN_COMPLETION})
  install(FILES ${KORVAN_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${KORVAN_COMPLETION} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
          RENAME korvan-sim)
endif()

# The Debian package: scripts/package.sh. Its dependencies are those of the
# installed binaries, found by dpkg-shlibdeps (the C and C++ runtimes, the
# terminal library and what the host links); gnuplot draws the pictures of
# `korvan-sim plot`, which the rest of the program does without, and the
# Python module wants the Python it was built for, with NumPy.
if(NOT WIN32)
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME korvan3)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "KORVAN3 vessel module and korvan-sim, its headless host")
  set(CPACK_PACKAGE_DESCRIPTION "korvan-sim loads the KORVAN3 vessel module as the space-flight simulator\n\
would and runs it headless: driven by scripts with expectations, flown by hand\n\
in a terminal cockpit, served live to a 3-D view in the browser, its runs\n\
drawn as pictures with gnuplot and written as CCSDS OEM and CZML.")
  set(CPACK_PACKAGE_CONTACT "KORVAN3 developers <korvan3@localhost>")
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnuplot-nox | gnuplot")
  if(KORVAN_PYTHON_RECOMMENDS)
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${CPACK_DEBIAN_PACKAGE_RECOMMENDS}, ${KORVAN_PYTHON_RECOMMENDS}")
  endif()
  # The Python package reads tables with pandas and runs on Dask; --slurm
  # submits with sbatch.
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-pandas, python3-distributed, slurm-client")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)
  include(CPack)
endif()
