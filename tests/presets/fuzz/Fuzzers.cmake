# Bounded libFuzzer runs of the three stored-data readers (session state, preset files, FX
# presets), each under its own label. They need clang and take about a minute each, so they are
# not registered unless asked for:
#     cmake -DZELVORA_FUZZ=ON <build>  &&  ctest -L fuzz
# To use, include this file from tests/CMakeLists.txt: include(presets/fuzz/Fuzzers.cmake)
option(ZELVORA_FUZZ "Register the bounded fuzzing runs as tests (labels fuzz, fuzz_<reader>)" OFF)
set(ZELVORA_FUZZ_SECONDS 60 CACHE STRING "Seconds each fuzzing run lasts")

if(ZELVORA_FUZZ)
    foreach(reader session preset fxpreset)
        add_test(NAME fuzz_${reader}
                 COMMAND ${CMAKE_CURRENT_LIST_DIR}/run-fuzzers.sh ${ZELVORA_FUZZ_SECONDS} ${reader})
        set_tests_properties(fuzz_${reader} PROPERTIES
            LABELS "fuzz;fuzz_${reader}"
            TIMEOUT 1200
            RUN_SERIAL TRUE
            ENVIRONMENT "ZELVORA_BUILD_DIR=${CMAKE_BINARY_DIR}")
    endforeach()
endif()
