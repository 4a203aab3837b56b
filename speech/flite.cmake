# The letter-to-sound rules of flite's CMU lexicon, compiled from the Debian
# source package that tools/setup fetches into .cache/flite: only the rules'
# tables, as speech/pronounce.cpp walks them itself. Defines the static
# library `flitelts` for whichever compiler this build uses, and _flite, the
# source folder (for its licence).
set(ORV_FLITE_SOURCES ${CMAKE_SOURCE_DIR}/.cache/flite CACHE PATH
    "Folder holding the unpacked flite source package")
file(GLOB _flite_dir LIST_DIRECTORIES true ${ORV_FLITE_SOURCES}/flite-*/lang/cmulex)
if(NOT _flite_dir)
    message(FATAL_ERROR "flite sources missing in ${ORV_FLITE_SOURCES}: run tools/setup")
endif()
get_filename_component(_flite ${_flite_dir}/../.. ABSOLUTE)
add_library(flitelts STATIC ${_flite}/lang/cmulex/cmu_lts_model.c
    ${_flite}/lang/cmulex/cmu_lts_rules.c)
target_include_directories(flitelts PRIVATE ${_flite}/include)
target_compile_options(flitelts PRIVATE -O2 -w)
