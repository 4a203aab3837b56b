/* Visible configuration of the recognizer's libraries. long is 4 bytes on
   Windows of either width, 8 on 64-bit Linux: the compiler knows. */
#ifndef ORV_SPHINX_SPHINX_CONFIG_H
#define ORV_SPHINX_SPHINX_CONFIG_H
#define SIZEOF_LONG __SIZEOF_LONG__
#define HAVE_LONG_LONG 1
#define SIZEOF_LONG_LONG __SIZEOF_LONG_LONG__
#endif
