# GoogleTest is built from Debian's sources for every preset (the cross builds need it compiled
# with their own toolchain).
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
if(WIN32)
    # Like the test programs (tests/CMakeLists.txt), the cross-built framework is not worth optimising.
    target_compile_options(gtest PRIVATE -O1)
    target_compile_options(gtest_main PRIVATE -O1)
endif()
include(GoogleTest)

# snip_add_gtest(<name> SOURCES ... [LIBS ...] [GUI] [TIMEOUT s])
#   A GoogleTest program. Under the win64 preset it runs through wine64 (the toolchain's emulator).
#   GUI tests share one Xvfb screen and clipboard, so they run one at a time.
function(snip_add_gtest name)
    cmake_parse_arguments(T "GUI" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main snip_options)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${SNIP_TEST_OUTPUT_DIRECTORY}")
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    set(props TIMEOUT ${T_TIMEOUT})
    if(T_GUI)
        list(APPEND props RESOURCE_LOCK xscreen)
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        PROPERTIES ${props})
endfunction()
