# Compiler settings shared by every target of the suite.
add_library(snip_options INTERFACE)
target_compile_options(snip_options INTERFACE -Wall -Wextra -Wno-unused-parameter
    $<$<BOOL:${SNIP_WARNINGS_AS_ERRORS}>:-Werror>)
if(WIN32)
    target_compile_definitions(snip_options INTERFACE UNICODE _UNICODE _WIN32_WINNT=0x0602 WINVER=0x0602
        NOMINMAX WIN32_LEAN_AND_MEAN)
    # No MinGW runtime DLL ships: everything links statically.
    target_link_options(snip_options INTERFACE -static -static-libgcc -static-libstdc++)
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$")
        # 32-bit programs may use the whole 4 GB on 64-bit Windows: a 4K screen's images need it.
        target_link_options(snip_options INTERFACE -Wl,--large-address-aware)
    endif()
endif()

# The suite's one version number (project() in the top CMakeLists.txt), for code and resources.
configure_file("${CMAKE_CURRENT_LIST_DIR}/SnipwerkVersion.h.in" "${CMAKE_BINARY_DIR}/generated/SnipwerkVersion.h" @ONLY)
target_include_directories(snip_options INTERFACE "${CMAKE_BINARY_DIR}/generated")

# Adds a Windows manifest (common controls 6, dpi aware, asInvoker) to an executable.
function(snip_windows_app target)
    target_link_options(${target} PRIVATE -municode -mwindows)
    target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/app.manifest.rc")
    snip_version_resource(${target})
endfunction()

# Adds the suite's version resource (file and product version, company, product name).
function(snip_version_resource target)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "SHARED_LIBRARY")
        target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/version-dll.rc")
    else()
        target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/version.rc")
    endif()
endfunction()

function(snip_console_app target)
    target_link_options(${target} PRIVATE -municode)
    target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/app.manifest.rc")
endfunction()
