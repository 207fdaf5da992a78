# Snipora's images: PNG resources (type "PNG") of the skinned controls and, optionally, the application icon,
# rendered at build time from the SVG sources in snipora/res/images at their exact pixel sizes for 100, 125 and 150 %.
#
#   snip_add_png_resources(<target> [ICON])
#
# Adds to <target> a generated resource script that embeds every image under the numeric ids of
# snipora/res/ImageIds.h, and puts snipora/res on the target's include path so that its code can write
# #include "ImageIds.h". With ICON the script also holds the application icon (IDI_SNIPORA, 16 to 256 pixels), so
# no other resource script of the target may define that icon. The images are rebuilt when a source, the generator
# or the header changes; adding or removing an image in the generator re-runs the configuration.
#
# Needs rsvg-convert (librsvg2-bin) and, with ICON, ImageMagick's convert.

set(SNIP_IMAGES_DIR "${CMAKE_CURRENT_LIST_DIR}/../snipora/res/images")
get_filename_component(SNIP_IMAGES_DIR "${SNIP_IMAGES_DIR}" ABSOLUTE)

function(snip_add_png_resources target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "ICON" "" "")
    if(arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "snip_add_png_resources: unknown arguments ${arg_UNPARSED_ARGUMENTS}")
    endif()

    # The images are rendered once per build tree, whichever targets embed them (with and without
    # the icon apart); every target compiles the same resource script.
    if(arg_ICON)
        set(variant icon)
    else()
        set(variant plain)
    endif()
    set(out "${CMAKE_BINARY_DIR}/generated/images-${variant}")
    set(rc "${out}/SnipImages.rc")
    set(flags --out "${out}")
    get_property(outputs GLOBAL PROPERTY SNIP_IMAGES_${variant}_OUTPUTS)
    if(NOT TARGET snip_images_${variant})
        find_package(Python3 REQUIRED COMPONENTS Interpreter)
        find_program(SNIP_RSVG_CONVERT rsvg-convert REQUIRED)
        set(generator "${SNIP_IMAGES_DIR}/images.py")
        set(tools --rsvg "${SNIP_RSVG_CONVERT}")
        if(arg_ICON)
            # The Debian name first: a plain "convert" earlier on PATH may be a wrapper of something else.
            find_program(SNIP_IMAGEMAGICK_CONVERT NAMES convert-im6.q16 convert REQUIRED)
            list(APPEND flags --icon)
            list(APPEND tools --convert "${SNIP_IMAGEMAGICK_CONVERT}")
        endif()

        execute_process(COMMAND "${Python3_EXECUTABLE}" -B "${generator}" ${flags} --list-inputs
            OUTPUT_VARIABLE inputs OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
        execute_process(COMMAND "${Python3_EXECUTABLE}" -B "${generator}" ${flags} --list-outputs --rc "${rc}"
            OUTPUT_VARIABLE outputs OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

        add_custom_command(OUTPUT ${outputs}
            COMMAND "${Python3_EXECUTABLE}" -B "${generator}" ${flags} --render ${tools}
            DEPENDS ${inputs}
            COMMENT "Rendering the images (${variant})"
            VERBATIM)
        add_custom_target(snip_images_${variant} DEPENDS ${outputs})
        set_property(GLOBAL PROPERTY SNIP_IMAGES_${variant}_OUTPUTS "${outputs}")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${generator}"
            "${SNIP_IMAGES_DIR}/../ImageIds.h" "${SNIP_IMAGES_DIR}/glyphs")
    endif()
    add_dependencies(${target} snip_images_${variant})

    target_sources(${target} PRIVATE "${rc}")
    # windres does not report the files a script pulls in, so the script depends on the images explicitly.
    set_source_files_properties("${rc}" TARGET_DIRECTORY ${target} PROPERTIES OBJECT_DEPENDS "${outputs}")
    target_include_directories(${target} PRIVATE "${SNIP_IMAGES_DIR}/..")
endfunction()
