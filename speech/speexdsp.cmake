# The noise suppressor in front of the endpointer: speexdsp's preprocessor,
# compiled in floating point with its own FFT from the Debian source package
# that tools/setup fetches into .cache/speexdsp. Only what the preprocessor
# needs (the echo canceller's file for the one call it makes into it).
# Defines the static library `speexdsp` for whichever compiler this build
# uses, and _speexdsp, the source folder (for its licence).
set(ORV_SPEEXDSP_SOURCES ${CMAKE_SOURCE_DIR}/.cache/speexdsp CACHE PATH
    "Folder holding the unpacked speexdsp source package")
file(GLOB _speexdsp_dir LIST_DIRECTORIES true ${ORV_SPEEXDSP_SOURCES}/speexdsp-*/libspeexdsp)
if(NOT _speexdsp_dir)
    message(FATAL_ERROR "speexdsp sources missing in ${ORV_SPEEXDSP_SOURCES}: run tools/setup")
endif()
get_filename_component(_speexdsp ${_speexdsp_dir} DIRECTORY)

# What the package's configure script would write: config.h for its sources,
# and the integer types its public header asks for.
set(_speexdsp_generated ${CMAKE_BINARY_DIR}/generated/speexdsp)
file(CONFIGURE OUTPUT ${_speexdsp_generated}/private/config.h CONTENT
"#define FLOATING_POINT
#define USE_KISS_FFT
#define EXPORT
")
file(CONFIGURE OUTPUT ${_speexdsp_generated}/include/speexdsp_config_types.h CONTENT
"#ifndef __SPEEX_TYPES_H__
#define __SPEEX_TYPES_H__
#include <stdint.h>
typedef int16_t spx_int16_t;
typedef uint16_t spx_uint16_t;
typedef int32_t spx_int32_t;
typedef uint32_t spx_uint32_t;
#endif
")

add_library(speexdsp STATIC
    ${_speexdsp_dir}/preprocess.c
    ${_speexdsp_dir}/filterbank.c
    ${_speexdsp_dir}/fftwrap.c
    ${_speexdsp_dir}/kiss_fft.c
    ${_speexdsp_dir}/kiss_fftr.c
    ${_speexdsp_dir}/mdf.c)
target_include_directories(speexdsp PRIVATE ${_speexdsp_generated}/private)
target_include_directories(speexdsp SYSTEM PUBLIC ${_speexdsp_generated}/include
    ${_speexdsp}/include)
target_compile_definitions(speexdsp PRIVATE HAVE_CONFIG_H)
target_compile_options(speexdsp PRIVATE -O2 -w)
if(NOT WIN32)
    target_link_libraries(speexdsp PUBLIC m)
endif()
