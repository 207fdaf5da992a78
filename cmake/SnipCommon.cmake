# Compiler settings shared by every target of the suite.
add_library(snip_options INTERFACE)
target_compile_options(snip_options INTERFACE -Wall -Wextra -Wno-unused-parameter
    $<$<BOOL:${SNIP_WARNINGS_AS_ERRORS}>:-Werror>)
if(WIN32)
    target_compile_definitions(snip_options INTERFACE UNICODE _UNICODE _WIN32_WINNT=0x0602 WINVER=0x0602
        NOMINMAX WIN32_LEAN_AND_MEAN)
    # No MinGW runtime DLL ships: everything links statically.
    target_link_options(snip_options INTERFACE -static -static-libgcc -static-libstdc++)
endif()

# Adds a Windows manifest (common controls 6, dpi aware, asInvoker) to an executable.
function(snip_windows_app target)
    target_link_options(${target} PRIVATE -municode -mwindows)
    target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/app.manifest.rc")
endfunction()

function(snip_console_app target)
    target_link_options(${target} PRIVATE -municode)
    target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/app.manifest.rc")
endfunction()
