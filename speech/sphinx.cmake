# The recognizer's libraries, sphinxbase and pocketsphinx, compiled from the
# Debian source packages that tools/setup fetches into .cache/sphinx. Defines
# the static library `sphinx` for whichever compiler this build uses.
set(ORV_SPHINX_SOURCES ${CMAKE_SOURCE_DIR}/.cache/sphinx CACHE PATH
    "Folder holding the unpacked sphinxbase and pocketsphinx source packages")
file(GLOB _sphinxbase_dir LIST_DIRECTORIES true ${ORV_SPHINX_SOURCES}/sphinxbase-*/src)
file(GLOB _pocketsphinx_dir LIST_DIRECTORIES true ${ORV_SPHINX_SOURCES}/pocketsphinx-*/src)
if(NOT _sphinxbase_dir OR NOT _pocketsphinx_dir)
    message(FATAL_ERROR "sphinx sources missing in ${ORV_SPHINX_SOURCES}: run tools/setup")
endif()
get_filename_component(_sb ${_sphinxbase_dir} DIRECTORY)
get_filename_component(_ps ${_pocketsphinx_dir} DIRECTORY)

file(GLOB _sphinx_sources
    ${_sb}/src/libsphinxbase/util/*.c
    ${_sb}/src/libsphinxbase/feat/*.c
    ${_sb}/src/libsphinxbase/lm/*.c
    ${_sb}/src/libsphinxbase/fe/*.c
    ${_ps}/src/libpocketsphinx/*.c)
# With them, our one reach into pocketsphinx's model structure.
add_library(sphinx STATIC ${_sphinx_sources} ${CMAKE_SOURCE_DIR}/speech/gaussians.c)
# Our configuration headers come before the ones the source packages carry.
target_include_directories(sphinx BEFORE PRIVATE ${CMAKE_SOURCE_DIR}/speech/sphinx
    ${_sb}/include/sphinxbase)
target_include_directories(sphinx PRIVATE ${CMAKE_SOURCE_DIR} ${_ps}/src/libpocketsphinx)
target_include_directories(sphinx SYSTEM PUBLIC ${CMAKE_SOURCE_DIR}/speech/sphinx
    ${_sb}/include ${_ps}/include)
target_compile_definitions(sphinx PRIVATE HAVE_CONFIG_H)
target_compile_options(sphinx PRIVATE -O2 -w)
if(NOT WIN32)
    target_link_libraries(sphinx PUBLIC m)
endif()
