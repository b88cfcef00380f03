# The live server (serve, view, and fly --serve beside the cockpit), on every
# platform, and the viewer page's map data.
set(KORVAN_SERVE_SOURCES
  cockpit/Pilot.cpp
  cockpit/Pilot.h
  serve/LiveLink.cpp
  serve/LiveLink.h
  serve/Pacing.h
  serve/Replay.cpp
  serve/Replay.h
  serve/Serve.cpp
  serve/Serve.h
  serve/StateJson.cpp
  serve/StateJson.h
  serve/WebServer.cpp
  serve/WebServer.h)
list(TRANSFORM KORVAN_SERVE_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
add_library(korvan_serve STATIC ${KORVAN_SERVE_SOURCES})
target_link_libraries(korvan_serve PUBLIC korvan_app)
target_compile_definitions(korvan_serve PUBLIC KORVAN_HAVE_SERVE)
# Traces are read by libcsv.
find_library(KORVAN_LIBCSV csv REQUIRED)
find_path(KORVAN_LIBCSV_INCLUDE csv.h REQUIRED)
target_include_directories(korvan_serve PRIVATE ${KORVAN_LIBCSV_INCLUDE})
target_link_libraries(korvan_serve PRIVATE ${KORVAN_LIBCSV})
if(WIN32)
  # cpp-httplib's single header from Debian's sources (scripts/test.sh
  # --windows puts it among the Windows deps), on Windows sockets.
  find_path(KORVAN_HTTPLIB_INCLUDE httplib.h REQUIRED)
  target_include_directories(korvan_serve PRIVATE ${KORVAN_HTTPLIB_INCLUDE})
  # Room for a burst of connections while the accepting thread is busy
  # (fifty clients at once): past the backlog Windows resets a connection.
  target_compile_definitions(korvan_serve PRIVATE CPPHTTPLIB_LISTEN_BACKLOG=128)
  target_link_libraries(korvan_serve PRIVATE ws2_32)
else()
  # Debian's cpp-httplib is a compiled library; its pkg-config file gives the
  # definitions its build was made with, which its header must see too.
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
  target_link_libraries(korvan_serve PRIVATE PkgConfig::HTTPLIB)
endif()
target_link_libraries(korvan-sim PRIVATE korvan_serve)

# The Earth's coastlines of the page's map and globe, from Debian's GSHHG
# shorelines (gmt-gshhg-low), read by Debian's Python with netCDF4; the page
# finds them at maps/ (a build tree's server serves this folder there, an
# install ships them in the page's own folder).
find_program(KORVAN_BUILD_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_file(KORVAN_GSHHG_COAST binned_GSHHS_c.nc PATHS /usr/share/gmt-gshhg NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT KORVAN_BUILD_PYTHON OR NOT KORVAN_GSHHG_COAST)
  message(FATAL_ERROR "The viewer's coastlines need /usr/bin/python3 with netCDF4 and GSHHG's shorelines: "
                      "install python3-netcdf4 and gmt-gshhg-low (scripts/setup.sh does)")
endif()
set(KORVAN_MAPS_DIR ${CMAKE_BINARY_DIR}/web-maps CACHE INTERNAL "The viewer page's maps, written by the build")
add_custom_command(OUTPUT ${KORVAN_MAPS_DIR}/earth-coast.json
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${KORVAN_MAPS_DIR}
                   COMMAND ${KORVAN_BUILD_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/serve/coastlines.py ${KORVAN_GSHHG_COAST}
                           ${KORVAN_MAPS_DIR}/earth-coast.json
                   DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/serve/coastlines.py ${KORVAN_GSHHG_COAST}
                   COMMENT "Writing the Earth's coastlines for the viewer's map")
add_custom_target(korvan_maps ALL DEPENDS ${KORVAN_MAPS_DIR}/earth-coast.json)
add_dependencies(korvan_serve korvan_maps)
# The viewer page: installed beside the program, or the sources' web/ with
# the system's three.js and the maps written here in a build tree.
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/serve/WebServer.cpp PROPERTIES COMPILE_DEFINITIONS
                            "KORVAN_INSTALL_WEB_FROM_BIN=\"${KORVAN_WEBDIR_FROM_BIN}\";KORVAN_SOURCE_WEB_DIR=\"${CMAKE_SOURCE_DIR}/web\";KORVAN_THREE_DIR=\"${KORVAN_THREE_DIR}\";KORVAN_MAPS_DIR=\"${KORVAN_MAPS_DIR}\"")
