# Shared compile settings and helpers for the project's targets.

set(VELMOR_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wold-style-cast -Woverloaded-virtual
    -Wno-missing-field-initializers)
set(VELMOR_QT_DEFINES QT_NO_KEYWORDS QT_NO_URL_CAST_FROM_STRING QT_USE_QSTRINGBUILDER
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)

# velmor_library(<name> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# One static library for a folder; the folder's parent is on the include path, so
# code includes "backend/FirestoreService.h", "platform/async/GiveWay.h", ...
function(velmor_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_compile_options(${name} PRIVATE ${VELMOR_WARNINGS})
    target_compile_definitions(${name} PUBLIC ${VELMOR_QT_DEFINES})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# Every immediate sub-folder that has a CMakeLists.txt is added, so a new layer or
# test folder needs no edit of its parent.
function(velmor_add_subfolders)
    cmake_parse_arguments(ARG "" "" "EXCEPT" ${ARGN})
    file(GLOB children CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT children)
    foreach(child ${children})
        if(child IN_LIST ARG_EXCEPT)
            continue()
        endif()
        if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()

# velmor_folder_library(<name> [DEPS ...] [PRIVATE_DEPS ...])
# The folder's library from every .cpp/.h directly in it; an interface library while
# the folder has no sources yet.
function(velmor_folder_library name)
    cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    file(GLOB resources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
    if(sources)
        velmor_library(${name} SOURCES ${sources} ${headers} ${resources}
            DEPS ${ARG_DEPS} PRIVATE_DEPS ${ARG_PRIVATE_DEPS})
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    endif()
endfunction()

# velmor_test_fixtures(<name> SOURCES ... DEPS ...)
# A static library of test fixtures that suites of several folders share.
function(velmor_test_fixtures name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_compile_options(${name} PRIVATE ${VELMOR_WARNINGS})
    target_compile_definitions(${name} PUBLIC ${VELMOR_QT_DEFINES})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# velmor_test_suite(<name> LABELS ... DEPS ... [STACK] [SHARED_EVENTS] [WIDGETS] [SERIAL] [RATIOS r...])
# A GoogleTest executable from the .cpp files of the current folder. STACK: the cases
# need the local service stack (the devstack fixture starts it once for the run).
# SHARED_EVENTS: the cases wait on listeners of the "events" collection (of the stack's own
# project, or of a fresh one); such cases take turns, because the database emulator can fail
# to tell the remaining listeners of a collection of a change, or of their first result, when
# another listener of that collection is cancelled at the same moment (seen across projects
# too).
# RATIOS: the cases run once at each of these device pixel ratios (QT_SCALE_FACTOR), each
# run's names ending in "@<ratio>".
function(velmor_test_suite name)
    cmake_parse_arguments(ARG "STACK;SHARED_EVENTS;WIDGETS;SERIAL" "" "LABELS;DEPS;RATIOS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_executable(${name} ${sources})
    target_compile_options(${name} PRIVATE ${VELMOR_WARNINGS})
    if(ARG_WIDGETS)
        target_link_libraries(${name} PRIVATE velmor_test_main_widgets ${ARG_DEPS})
    else()
        target_link_libraries(${name} PRIVATE velmor_test_main ${ARG_DEPS})
    endif()
    set(extra "")
    if(ARG_STACK)
        string(APPEND extra " FIXTURES_REQUIRED devstack")
    endif()
    if(ARG_SHARED_EVENTS)
        string(APPEND extra " RESOURCE_LOCK shared-events")
    endif()
    if(ARG_SERIAL)
        string(APPEND extra " RUN_SERIAL TRUE")
    endif()
    # One run at the screen's own ratio ("-"), or one per ratio asked for.
    set(runs -)
    if(ARG_RATIOS)
        set(runs ${ARG_RATIOS})
    endif()
    foreach(ratio IN LISTS runs)
        set(run ${name})
        set(env "QT_QPA_PLATFORM=offscreen;${VELMOR_TEST_ENV}")
        set(suffix "")
        if(NOT ratio STREQUAL "-")
            string(MAKE_C_IDENTIFIER "${ratio}" id)
            set(run ${name}_at_${id})
            set(env "${env};QT_SCALE_FACTOR=${ratio}")
            set(suffix "@${ratio}")
        endif()
        gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 30 TEST_LIST ${run}_TESTS
            TEST_SUFFIX "${suffix}")
        # List-valued properties (several labels, the environment) do not survive
        # gtest_discover_tests' own PROPERTIES; set them on the discovered list instead.
        set(props_file "${CMAKE_CURRENT_BINARY_DIR}/${run}_properties.cmake")
        file(WRITE "${props_file}"
            "if(DEFINED ${run}_TESTS AND ${run}_TESTS)\n"
            "  set_tests_properties(\${${run}_TESTS} PROPERTIES\n"
            "    LABELS [==[${ARG_LABELS}]==] ENVIRONMENT [==[${env}]==]${extra})\n"
            "endif()\n")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${props_file}")
    endforeach()
endfunction()

# velmor_xvfb_suite(<test name> <executable> SOURCES ... DEPS ... LABELS ... [STACK] [SHARED_EVENTS] [TIMEOUT s])
# A GoogleTest executable run as one ctest test on a virtual display of its own (the
# clipboard, top-level windows and real dialogs need a display server). One such test
# runs at a time.
function(velmor_xvfb_suite test_name target)
    cmake_parse_arguments(ARG "STACK;SHARED_EVENTS" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    add_executable(${target} ${ARG_SOURCES})
    target_compile_options(${target} PRIVATE ${VELMOR_WARNINGS})
    target_link_libraries(${target} PRIVATE velmor_test_main_widgets ${ARG_DEPS})
    add_test(NAME ${test_name} COMMAND ${PROJECT_SOURCE_DIR}/tests/support/run-under-xvfb.sh
        $<TARGET_FILE:${target}>)
    set(locks xvfb)
    if(ARG_SHARED_EVENTS)
        list(APPEND locks shared-events)
    endif()
    set_tests_properties(${test_name} PROPERTIES RESOURCE_LOCK "${locks}" LABELS "${ARG_LABELS}"
        TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${VELMOR_TEST_ENV}")
    if(ARG_STACK)
        set_tests_properties(${test_name} PROPERTIES FIXTURES_REQUIRED devstack)
    endif()
endfunction()
