# The recognizer built natively: its tests under sanitizers (the libraries
# themselves without, as they are not ours) and the listening figures' tool.
include(${CMAKE_SOURCE_DIR}/speech/sphinx.cmake)
include(${CMAKE_SOURCE_DIR}/speech/flite.cmake)
include(${CMAKE_SOURCE_DIR}/speech/speexdsp.cmake)
set(ORV_SPEECH_MODEL /usr/share/pocketsphinx/model/en-us CACHE PATH
    "Folder holding en-us/ and cmudict-en-us.dict")

add_library(orvrecognizer_san STATIC ${CMAKE_SOURCE_DIR}/speech/recognizer.cpp
    ${CMAKE_SOURCE_DIR}/speech/pronounce.cpp)
target_link_libraries(orvrecognizer_san PUBLIC orvcore_san sphinx flitelts)

# The front end and the endpointer as one, for the unit tests.
add_library(orvhearing_san STATIC ${CMAKE_SOURCE_DIR}/speech/frontend.cpp
    ${CMAKE_SOURCE_DIR}/speech/hearing.cpp)
target_link_libraries(orvhearing_san PUBLIC orvcore_san speexdsp)

add_subdirectory(${CMAKE_SOURCE_DIR}/tests/speech ${CMAKE_BINARY_DIR}/tests/speech)

add_executable(orv_listen ${CMAKE_SOURCE_DIR}/bench/listen.cpp ${CMAKE_SOURCE_DIR}/speech/recognizer.cpp
    ${CMAKE_SOURCE_DIR}/speech/wav.cpp ${CMAKE_SOURCE_DIR}/speech/endpoint.cpp
    ${CMAKE_SOURCE_DIR}/speech/grammar.cpp ${CMAKE_SOURCE_DIR}/speech/pronounce.cpp
    ${CMAKE_SOURCE_DIR}/speech/frontend.cpp ${CMAKE_SOURCE_DIR}/speech/hearing.cpp)
target_include_directories(orv_listen PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(orv_listen PRIVATE -O2)
target_link_libraries(orv_listen PRIVATE sphinx flitelts speexdsp)
set_target_properties(orv_listen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

# The Wine listening tests play recordings that espeak-ng makes first; the
# microphone test records one from a PulseAudio server of its own.
if(ORV_WINDOWS)
    set(recordings ${CMAKE_BINARY_DIR}/recordings)
    set(microphone ${CMAKE_BINARY_DIR}/fake-microphone)
    add_test(NAME speech_recordings COMMAND ${CMAKE_SOURCE_DIR}/tools/make-recordings ${recordings})
    set_tests_properties(speech_recordings PROPERTIES FIXTURES_SETUP speech_recordings)
    add_test(NAME fake_microphone_start COMMAND ${CMAKE_SOURCE_DIR}/tools/fake-microphone start
             ${microphone} ${recordings}/volume-five.wav)
    set_tests_properties(fake_microphone_start PROPERTIES
        FIXTURES_SETUP fake_microphone FIXTURES_REQUIRED speech_recordings)
    add_test(NAME fake_microphone_stop COMMAND ${CMAKE_SOURCE_DIR}/tools/fake-microphone stop ${microphone})
    set_tests_properties(fake_microphone_stop PROPERTIES FIXTURES_CLEANUP fake_microphone)
    function(orv_speech_test_fixtures)
        foreach(arch win64 win32)
            foreach(name listening_test lifecycle_test)
                if(TEST ${arch}_${name})
                    set_property(TEST ${arch}_${name} APPEND PROPERTY
                                 FIXTURES_REQUIRED speech_recordings)
                endif()
            endforeach()
            if(TEST ${arch}_microphone_test)
                set_property(TEST ${arch}_microphone_test APPEND PROPERTY
                             FIXTURES_REQUIRED fake_microphone)
                set_property(TEST ${arch}_microphone_test APPEND PROPERTY
                             ENVIRONMENT "PULSE_SERVER=unix:${microphone}/socket")
            endif()
        endforeach()
    endfunction()
    cmake_language(DEFER CALL orv_speech_test_fixtures)
endif()
