# Native side: each tests/wine/<name>_test.cpp becomes <name>_test.exe in both
# Windows builds and one CTest entry per architecture, run under Wine. The
# tests of one architecture share one Wine prefix and one X display, made once
# by <arch>_start and torn down by <arch>_stop. Where the host cannot run an
# architecture (32-bit code on some kernels), wine-env says why and its tests
# are reported as skipped.
file(GLOB WINE_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/wine/*_test.cpp)
set(WINE_ENV ${CMAKE_SOURCE_DIR}/tools/wine-env)
set(WINE_SKIPPED 77)

foreach(arch win64 win32)
    set(state ${CMAKE_BINARY_DIR}/wine-state-${arch})
    set(bin ${CMAKE_BINARY_DIR}/${arch}/bin)
    add_test(NAME ${arch}_start COMMAND ${WINE_ENV} start ${state} ${arch})
    set_tests_properties(${arch}_start PROPERTIES
        FIXTURES_SETUP ${arch} RESOURCE_LOCK wine TIMEOUT 300 SKIP_RETURN_CODE ${WINE_SKIPPED})
    add_test(NAME ${arch}_stop COMMAND ${WINE_ENV} stop ${state})
    set_tests_properties(${arch}_stop PROPERTIES FIXTURES_CLEANUP ${arch} RESOURCE_LOCK wine)
    foreach(src ${WINE_TEST_SOURCES})
        get_filename_component(name ${src} NAME_WE)
        add_test(NAME ${arch}_${name}
                 COMMAND ${WINE_ENV} run ${state} wine ${bin}/${name}.exe)
        set_tests_properties(${arch}_${name} PROPERTIES
            FIXTURES_REQUIRED ${arch} RESOURCE_LOCK wine TIMEOUT 900
            SKIP_RETURN_CODE ${WINE_SKIPPED}
            ENVIRONMENT "ORV_BIN_UNIX=${bin};ORV_SOURCE_UNIX=${CMAKE_SOURCE_DIR}")
    endforeach()
endforeach()

# The tests that type run once more on a German keyboard (AltGr characters,
# umlauts, Y and Z swapped), each architecture in an environment of its own.
set(LAYOUT_TESTS notepad_test scripthost_test)
foreach(arch win64 win32)
    set(state ${CMAKE_BINARY_DIR}/wine-state-${arch}-de)
    set(bin ${CMAKE_BINARY_DIR}/${arch}/bin)
    add_test(NAME ${arch}_de_start
             COMMAND ${CMAKE_COMMAND} -E env ORV_KEYBOARD_LAYOUT=de ${WINE_ENV} start ${state} ${arch})
    set_tests_properties(${arch}_de_start PROPERTIES
        FIXTURES_SETUP ${arch}_de RESOURCE_LOCK wine TIMEOUT 300 SKIP_RETURN_CODE ${WINE_SKIPPED})
    add_test(NAME ${arch}_de_stop COMMAND ${WINE_ENV} stop ${state})
    set_tests_properties(${arch}_de_stop PROPERTIES FIXTURES_CLEANUP ${arch}_de RESOURCE_LOCK wine)
    foreach(name ${LAYOUT_TESTS})
        add_test(NAME ${arch}_de_${name}
                 COMMAND ${WINE_ENV} run ${state} wine ${bin}/${name}.exe)
        set_tests_properties(${arch}_de_${name} PROPERTIES
            FIXTURES_REQUIRED ${arch}_de RESOURCE_LOCK wine TIMEOUT 900
            SKIP_RETURN_CODE ${WINE_SKIPPED}
            ENVIRONMENT "ORV_BIN_UNIX=${bin};ORV_SOURCE_UNIX=${CMAKE_SOURCE_DIR}")
    endforeach()
endforeach()
