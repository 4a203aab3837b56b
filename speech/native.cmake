# The recognizer built natively: its tests under sanitizers (the libraries
# themselves without, as they are not ours) and the listening figures' tool.
include(${CMAKE_SOURCE_DIR}/speech/sphinx.cmake)
set(ORV_SPEECH_MODEL /usr/share/pocketsphinx/model/en-us CACHE PATH
    "Folder holding en-us/ and cmudict-en-us.dict")

add_library(orvrecognizer_san STATIC ${CMAKE_SOURCE_DIR}/speech/recognizer.cpp)
target_link_libraries(orvrecognizer_san PUBLIC orvcore_san sphinx)

add_subdirectory(${CMAKE_SOURCE_DIR}/tests/speech ${CMAKE_BINARY_DIR}/tests/speech)

add_executable(orv_listen ${CMAKE_SOURCE_DIR}/bench/listen.cpp ${CMAKE_SOURCE_DIR}/speech/recognizer.cpp
    ${CMAKE_SOURCE_DIR}/speech/wav.cpp ${CMAKE_SOURCE_DIR}/speech/endpoint.cpp
    ${CMAKE_SOURCE_DIR}/speech/grammar.cpp)
target_include_directories(orv_listen PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(orv_listen PRIVATE -O2)
target_link_libraries(orv_listen PRIVATE sphinx)
set_target_properties(orv_listen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

# The Wine listening tests play recordings that espeak-ng makes first.
if(ORV_WINDOWS)
    add_test(NAME speech_recordings
             COMMAND ${CMAKE_SOURCE_DIR}/tools/make-recordings ${CMAKE_BINARY_DIR}/recordings)
    set_tests_properties(speech_recordings PROPERTIES FIXTURES_SETUP speech_recordings)
    function(orv_listening_needs_recordings)
        foreach(arch win64 win32)
            if(TEST ${arch}_listening_test)
                set_property(TEST ${arch}_listening_test APPEND PROPERTY
                             FIXTURES_REQUIRED speech_recordings)
            endif()
        endforeach()
    endfunction()
    cmake_language(DEFER CALL orv_listening_needs_recordings)
endif()
