# vexlo_add_test: one way to declare a test executable, whatever the suite.
#
#   vexlo_add_test(<target>
#       SOURCES <file>...
#       [LIBS <target>...]             linked privately, besides what the kind brings
#       [GTEST | QTEST]                GoogleTest (the default) or QtTest
#       [LABELS <label>...]            ctest labels, e.g. unit, network, e2e, gui (GTEST: one)
#       [DEFINITIONS <def>...]         private compile definitions
#       [INCLUDES <dir>...]            private include folders
#       [DEPENDS <target>...]          built before the test runs (programs it starts)
#       [ENVIRONMENT <VAR=value>...]   QTEST: added to the offscreen platform and the session
#                                      bus that cannot be reached, which every QTEST gets;
#                                      GTEST cases get the offscreen platform only
#       [DISCOVERY_TIMEOUT <seconds>]  GTEST: time allowed to list the cases
#       [TIMEOUT <seconds>])           per ctest test
#
# GTEST executables link vexlo-test-support (its main() starts a QCoreApplication) and every
# case becomes a ctest test of its own, named Suite.Case. QTEST executables bring their own
# main() (QTEST_MAIN), link Qt6::Test and run as one ctest test named after the target.

include_guard(GLOBAL)
include(GoogleTest)

function(vexlo_add_test target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "GTEST;QTEST" "DISCOVERY_TIMEOUT;TIMEOUT"
                          "SOURCES;LIBS;LABELS;DEFINITIONS;INCLUDES;DEPENDS;ENVIRONMENT")
    if(arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "vexlo_add_test(${target}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
    endif()
    if(NOT arg_SOURCES)
        message(FATAL_ERROR "vexlo_add_test(${target}): no SOURCES")
    endif()
    if(arg_GTEST AND arg_QTEST)
        message(FATAL_ERROR "vexlo_add_test(${target}): GTEST or QTEST, not both")
    endif()

    add_executable(${target} ${arg_SOURCES})
    # The code under test is built optimised in its libraries; a test's own code is mostly
    # test macros, which the optimiser spends most of the build on for nothing.
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O1>)
    if(arg_QTEST)
        target_link_libraries(${target} PRIVATE Qt6::Test ${arg_LIBS})
    else()
        target_link_libraries(${target} PRIVATE vexlo-test-support ${arg_LIBS})
    endif()
    if(arg_DEFINITIONS)
        target_compile_definitions(${target} PRIVATE ${arg_DEFINITIONS})
    endif()
    if(arg_INCLUDES)
        target_include_directories(${target} PRIVATE ${arg_INCLUDES})
    endif()
    if(arg_DEPENDS)
        add_dependencies(${target} ${arg_DEPENDS})
    endif()

    # Widgets need a platform even in tests that never show one, and widget tests must not
    # reach the desktop's session bus.
    set(environment "QT_QPA_PLATFORM=offscreen")
    if(arg_QTEST)
        list(APPEND environment "DBUS_SESSION_BUS_ADDRESS=disabled:")
    endif()
    list(APPEND environment ${arg_ENVIRONMENT})
    if(arg_QTEST)
        add_test(NAME ${target} COMMAND ${target})
        set_tests_properties(${target} PROPERTIES ENVIRONMENT "${environment}")
        if(arg_LABELS)
            set_tests_properties(${target} PROPERTIES LABELS "${arg_LABELS}")
        endif()
        if(arg_TIMEOUT)
            set_tests_properties(${target} PROPERTIES TIMEOUT ${arg_TIMEOUT})
        endif()
    else()
        set(discovery)
        if(arg_DISCOVERY_TIMEOUT)
            set(discovery DISCOVERY_TIMEOUT ${arg_DISCOVERY_TIMEOUT})
        endif()
        # gtest_discover_tests hands PROPERTIES on through generated scripts that split every
        # list value at its separators, whatever their escaping (CMake 3.25): discovered cases
        # take one environment entry and one label.
        list(LENGTH environment environment_count)
        list(LENGTH arg_LABELS label_count)
        if(environment_count GREATER 1 OR label_count GREATER 1)
            message(FATAL_ERROR "vexlo_add_test(${target}): a GTEST executable takes no "
                                "ENVIRONMENT and at most one label")
        endif()
        set(gtest_properties ENVIRONMENT "${environment}")
        if(arg_LABELS)
            list(APPEND gtest_properties LABELS ${arg_LABELS})
        endif()
        if(arg_TIMEOUT)
            list(APPEND gtest_properties TIMEOUT ${arg_TIMEOUT})
        endif()
        gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST ${discovery}
                             PROPERTIES ${gtest_properties})
    endif()
endfunction()
