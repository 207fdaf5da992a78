# Builds the suite's MSI package (cmake -P BuildMsi.cmake, see installer/CMakeLists.txt):
#   1. stages the deliverables with the build's own install rules (components SNIP_COMPONENTS;
#      Snipora's include its Version.txt),
#   2. writes Files.wxs, one component per staged file, under "%ProgramFiles%\Dren\",
#   3. runs wixl on Snipwerk.wxs and Files.wxs, unless nothing that goes into the package changed.
# So a new deliverable with an install() rule in one of the components is packaged without any
# change here.
#
# Variables (-D):
#   SNIP_BINARY_DIR        build tree whose install rules are staged
#   SNIP_COMPONENTS        install components, separated by commas
#   SNIP_VERSION           the package's version (the suite's project() version)
#   SNIP_ARCH              x86 or x64
#   SNIP_WORK              folder for the staged tree and the generated fragment
#   SNIP_OUTPUT            the .msi file
#   SNIP_WIXL              the wixl program
#   SNIP_ICON              icon of the entry in the list of installed programs
#   SNIP_LAUNCHER_ACTIONS  ON: run the launcher's install and removal steps (needs OrvoClip.exe)
#   SNIP_LEAVE_OUT         staged files the package does not carry (paths in the tree, commas)
cmake_minimum_required(VERSION 3.21)

foreach(var SNIP_BINARY_DIR SNIP_COMPONENTS SNIP_VERSION SNIP_ARCH SNIP_WORK SNIP_OUTPUT SNIP_WIXL SNIP_ICON
            SNIP_LAUNCHER_ACTIONS)
    if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
        message(FATAL_ERROR "BuildMsi: ${var} is not set")
    endif()
endforeach()
if(NOT SNIP_ARCH MATCHES "^(x86|x64)$")
    message(FATAL_ERROR "BuildMsi: SNIP_ARCH must be x86 or x64, not '${SNIP_ARCH}'")
endif()
if(NOT SNIP_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$")
    message(FATAL_ERROR "BuildMsi: '${SNIP_VERSION}' is not a version major.minor.patch")
endif()
set(here "${CMAKE_CURRENT_LIST_DIR}")
set(stage "${SNIP_WORK}/stage")

# 1. The deliverables, laid out as `cmake --install` lays them out: <stage>/Snipora/…,
#    <stage>/Orvo Clip/…
file(REMOVE_RECURSE "${stage}")
string(REPLACE "," ";" components "${SNIP_COMPONENTS}")
foreach(component IN LISTS components)
    execute_process(COMMAND "${CMAKE_COMMAND}" --install "${SNIP_BINARY_DIR}" --prefix "${stage}"
                            --component "${component}"
                    OUTPUT_QUIET RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "BuildMsi: installing component ${component} of ${SNIP_BINARY_DIR} failed")
    endif()
endforeach()
string(REPLACE "," ";" leaveOut "${SNIP_LEAVE_OUT}")
foreach(file IN LISTS leaveOut)
    file(REMOVE "${stage}/${file}")
endforeach()
foreach(required "Snipora/Snipora.exe" "Snipora/WaitForPrograms.exe")
    if(NOT EXISTS "${stage}/${required}")
        message(FATAL_ERROR "BuildMsi: the install rules gave no ${required}")
    endif()
endforeach()
if(SNIP_LAUNCHER_ACTIONS AND NOT EXISTS "${stage}/Orvo Clip/OrvoClip.exe")
    message(FATAL_ERROR "BuildMsi: the launcher's install steps are on, but no install rule gives Orvo Clip/OrvoClip.exe")
elseif(NOT SNIP_LAUNCHER_ACTIONS AND EXISTS "${stage}/Orvo Clip/OrvoClip.exe")
    message(WARNING "BuildMsi: OrvoClip.exe is packaged but its install steps are off: "
                    "set SNIP_MSI_LAUNCHER_ACTIONS in installer/CMakeLists.txt to ON")
endif()

# The version file that Snipora's About dialog and start-up read comes with Snipora's own install
# rule (snipora/app); it is written again from the same template with the package's version, which
# is the suite's version except for the older package the upgrade test builds.
if(NOT EXISTS "${stage}/Snipora/Version.txt")
    message(FATAL_ERROR "BuildMsi: Snipora's install rules staged no Version.txt")
endif()
file(READ "${here}/../snipora/res/Version.txt.in" versionText)
string(REPLACE "@PROJECT_VERSION@" "${SNIP_VERSION}" versionText "${versionText}")
string(REPLACE "\r\n" "\n" versionText "${versionText}")
string(REPLACE "\n" "\r\n" versionText "${versionText}")
file(WRITE "${stage}/Snipora/Version.txt" "${versionText}")

# 2. One component per file. Ids are read by people and by Snipwerk.wxs ("Snipora.Snipora.exe");
#    component GUIDs derive from platform and path, so every build and every version gives a file
#    the same component.
set(guidNamespace "8B0E6F3A-2C4D-4E71-A9B5-3D6C1F0E2A94")

function(snip_msi_id out text)
    string(REPLACE "/" "." id "${text}")
    string(REGEX REPLACE "[^A-Za-z0-9_.]" "_" id "${id}")
    if(id MATCHES "^[^A-Za-z_]")
        set(id "_${id}")
    endif()
    string(LENGTH "${id}" length)
    if(length GREATER 70)
        string(SHA1 hash "${text}")
        string(SUBSTRING "${hash}" 0 32 hash)
        set(id "h${hash}")
    endif()
    set(${out} "${id}" PARENT_SCOPE)
endfunction()

function(snip_msi_xml out text)
    string(REPLACE "&" "&amp;" text "${text}")
    string(REPLACE "<" "&lt;" text "${text}")
    string(REPLACE ">" "&gt;" text "${text}")
    string(REPLACE "\"" "&quot;" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(win64 no)
if(SNIP_ARCH STREQUAL "x64")
    set(win64 yes)
endif()
set(componentRefs "")
set(digestInput "")

# Appends to `xml` the Directory element of <stage>/<rel> with its files and sub-folders.
function(snip_msi_folder rel indent)
    snip_msi_id(dirId "dir/${rel}")
    get_filename_component(name "${rel}" NAME)
    snip_msi_xml(name "${name}")
    string(APPEND xml "${indent}<Directory Id=\"${dirId}\" Name=\"${name}\">\n")
    file(GLOB entries LIST_DIRECTORIES true RELATIVE "${stage}" "${stage}/${rel}/*")
    list(SORT entries)
    foreach(entry IN LISTS entries)
        if(IS_DIRECTORY "${stage}/${entry}")
            snip_msi_folder("${entry}" "${indent}  ")
            continue()
        endif()
        snip_msi_id(fileId "${entry}")
        snip_msi_id(componentId "c/${entry}")
        string(UUID guid NAMESPACE "${guidNamespace}" NAME "${SNIP_ARCH}/${entry}" TYPE SHA1 UPPER)
        get_filename_component(fileName "${entry}" NAME)
        snip_msi_xml(fileName "${fileName}")
        snip_msi_xml(source "stage/${entry}")  # relative to the work folder: wixl rejects absolute paths
        file(SHA256 "${stage}/${entry}" hash)
        string(APPEND digestInput "${entry} ${hash}\n")
        string(APPEND xml "${indent}  <Component Id=\"${componentId}\" Guid=\"${guid}\" Win64=\"${win64}\">\n"
                          "${indent}    <File Id=\"${fileId}\" Name=\"${fileName}\" Source=\"${source}\" KeyPath=\"yes\"/>\n"
                          "${indent}  </Component>\n")
        string(APPEND componentRefs "      <ComponentRef Id=\"${componentId}\"/>\n")
    endforeach()
    string(APPEND xml "${indent}</Directory>\n")
    set(xml "${xml}" PARENT_SCOPE)
    set(componentRefs "${componentRefs}" PARENT_SCOPE)
    set(digestInput "${digestInput}" PARENT_SCOPE)
endfunction()

set(xml "")
file(GLOB topFolders LIST_DIRECTORIES true RELATIVE "${stage}" "${stage}/*")
list(SORT topFolders)
foreach(folder IN LISTS topFolders)
    if(NOT IS_DIRECTORY "${stage}/${folder}")
        message(FATAL_ERROR "BuildMsi: ${folder} lies outside the program folders; install it into a folder")
    endif()
    snip_msi_folder("${folder}" "      ")
endforeach()
file(WRITE "${SNIP_WORK}/Files.wxs" "<?xml version=\"1.0\" encoding=\"utf-8\"?>
<!-- Generated by BuildMsi.cmake from the staged deliverables; not edited by hand. -->
<Wix xmlns=\"http://schemas.microsoft.com/wix/2006/wi\">
  <Fragment>
    <DirectoryRef Id=\"DrenFolder\">
${xml}    </DirectoryRef>
  </Fragment>
  <Fragment>
    <ComponentGroup Id=\"SuiteFiles\">
${componentRefs}    </ComponentGroup>
  </Fragment>
</Wix>
")

# 3. The package. Every version is its own product (major upgrade), so the product code follows
#    from version and platform.
string(UUID productCode NAMESPACE "${guidNamespace}" NAME "product/${SNIP_ARCH}/${SNIP_VERSION}" TYPE SHA1 UPPER)
if(SNIP_ARCH STREQUAL "x64")
    set(programFiles ProgramFiles64Folder)
else()
    set(programFiles ProgramFilesFolder)
endif()
if(SNIP_LAUNCHER_ACTIONS)
    set(launcherActions yes)
else()
    set(launcherActions no)
endif()
# wixl looks for the icon relative to the package description (an absolute path fails), so
# both lie in the work folder.
configure_file("${here}/Snipwerk.wxs" "${SNIP_WORK}/Snipwerk.wxs" COPYONLY)
configure_file("${SNIP_ICON}" "${SNIP_WORK}/Snipwerk.ico" COPYONLY)
file(READ "${here}/Snipwerk.wxs" mainWxs)
file(SHA256 "${SNIP_ICON}" iconHash)
string(SHA256 digest "${digestInput}${mainWxs}${SNIP_VERSION}${SNIP_ARCH}${launcherActions}${iconHash}")
set(digestFile "${SNIP_OUTPUT}.inputs")
if(EXISTS "${SNIP_OUTPUT}" AND EXISTS "${digestFile}")
    file(READ "${digestFile}" previous)
    if(previous STREQUAL digest)
        return()
    endif()
endif()
file(REMOVE "${SNIP_OUTPUT}" "${digestFile}")
string(TIMESTAMP start "%s")
execute_process(COMMAND "${SNIP_WIXL}" -a "${SNIP_ARCH}" -o "${SNIP_OUTPUT}"
                        -D "Version=${SNIP_VERSION}" -D "ProductCode=${productCode}"
                        -D "ProgramFilesDir=${programFiles}" -D "Win64=${win64}" -D "IconFile=Snipwerk.ico"
                        -D "LauncherActions=${launcherActions}"
                        "${SNIP_WORK}/Snipwerk.wxs" "${SNIP_WORK}/Files.wxs"
                WORKING_DIRECTORY "${SNIP_WORK}" RESULT_VARIABLE rc ERROR_VARIABLE errors)
if(NOT rc EQUAL 0 OR NOT EXISTS "${SNIP_OUTPUT}")
    file(REMOVE "${SNIP_OUTPUT}")
    message(FATAL_ERROR "BuildMsi: wixl failed:\n${errors}")
endif()
string(TIMESTAMP end "%s")
file(WRITE "${digestFile}" "${digest}")
math(EXPR seconds "${end} - ${start}")
message(STATUS "BuildMsi: ${SNIP_OUTPUT} (${SNIP_ARCH}, ${SNIP_VERSION}), wixl ${seconds} s")
