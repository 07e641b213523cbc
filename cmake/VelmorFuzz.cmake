# The fuzz targets of fuzz/ (libFuzzer needs clang; the main build stays on g++): built as
# a project of their own with the distribution's clang, each run for a bounded time by a
# test labelled "fuzz". Without clang they are left out with a message.

option(VELMOR_BUILD_FUZZ "Build the fuzz targets with clang and run them as tests" ON)
set(VELMOR_FUZZ_SECONDS 30 CACHE STRING "How long each fuzz test runs, in seconds")

if(NOT VELMOR_BUILD_FUZZ)
    return()
endif()
find_program(VELMOR_FUZZ_CXX NAMES clang++-14 clang++)
if(NOT VELMOR_FUZZ_CXX)
    message(STATUS "No clang++ found: the fuzz targets are not built (scripts/setup.sh installs it)")
    return()
endif()

include(ExternalProject)
set(fuzz_binary_dir "${CMAKE_BINARY_DIR}/fuzz")
ExternalProject_Add(velmor_fuzz
    SOURCE_DIR "${PROJECT_SOURCE_DIR}/fuzz"
    BINARY_DIR "${fuzz_binary_dir}"
    CMAKE_ARGS -DCMAKE_CXX_COMPILER=${VELMOR_FUZZ_CXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo
               -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    USES_TERMINAL_BUILD ON)

file(GLOB fuzz_entries CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/fuzz/*/*Fuzz.cpp")
foreach(entry ${fuzz_entries})
    get_filename_component(name "${entry}" NAME_WE)
    get_filename_component(folder "${entry}" DIRECTORY)
    string(REGEX REPLACE "Fuzz$" "" seeds "${name}")
    add_test(NAME fuzz.${name}
        COMMAND "${PROJECT_SOURCE_DIR}/fuzz/run-fuzz.sh" "${fuzz_binary_dir}/${name}" ${VELMOR_FUZZ_SECONDS}
                "${folder}/${seeds}.seeds" "${fuzz_binary_dir}/runs/${name}")
    set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 600)
endforeach()
