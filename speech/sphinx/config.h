/* Build configuration of the recognizer's libraries, for every compiler we
   build them with (Linux for the tests, MinGW for both Windows targets). */
#ifndef ORV_SPHINX_CONFIG_H
#define ORV_SPHINX_CONFIG_H
#include "sphinx_config.h"

#define HAVE_STDINT_H 1
#define HAVE_STDLIB_H 1
#define HAVE_STRING_H 1
#define HAVE_SYS_STAT_H 1
#define HAVE_SYS_TYPES_H 1
#define HAVE_UNISTD_H 1
#define HAVE_PERROR 1
#define HAVE_SNPRINTF 1
#define STDC_HEADERS 1
#define WITH_LAPACK 1
#ifndef _WIN32
#define HAVE_POPEN 1
#endif
#define PACKAGE_NAME "sphinxbase"
#define PACKAGE_VERSION "0.8+5prealpha"
#endif
