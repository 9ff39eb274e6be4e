# The SYSLINUX 3.82 Windows installer the program carries. It is never part
# of the repository: the builder names the file from the official release
# archive (win32/syslinux.exe) with -DSYSLINUX_INSTALLER=/path/to/it.
#
# Usable in script mode too: cmake -DSYSLINUX_INSTALLER=FILE -P SyslinuxPayload.cmake

set(BRINLO_INSTALLER_SIZE 27648)
set(BRINLO_INSTALLER_BANNER "SYSLINUX 3.82 2009-06-09 ")

function(brinlo_check_installer path)
    if(NOT EXISTS "${path}" OR IS_DIRECTORY "${path}")
        message(FATAL_ERROR "SYSLINUX_INSTALLER: no such file: ${path}")
    endif()
    file(SIZE "${path}" size)
    if(NOT size EQUAL BRINLO_INSTALLER_SIZE)
        message(FATAL_ERROR "SYSLINUX_INSTALLER: ${path} has ${size} bytes; "
            "the SYSLINUX 3.82 Windows installer has ${BRINLO_INSTALLER_SIZE}")
    endif()
    string(REPLACE "." "\\." banner_regex "${BRINLO_INSTALLER_BANNER}")
    file(STRINGS "${path}" banner LIMIT_COUNT 1 REGEX "${banner_regex}")
    if(NOT banner)
        message(FATAL_ERROR "SYSLINUX_INSTALLER: ${path} does not carry the banner "
            "\"${BRINLO_INSTALLER_BANNER}\"; it is not the SYSLINUX 3.82 Windows installer")
    endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
    brinlo_check_installer("${SYSLINUX_INSTALLER}")
    return()
endif()

set(SYSLINUX_INSTALLER "" CACHE FILEPATH
    "The SYSLINUX 3.82 Windows installer (syslinux.exe, 27,648 bytes) to carry")
if(SYSLINUX_INSTALLER)
    brinlo_check_installer("${SYSLINUX_INSTALLER}")
    message(STATUS "Carrying the SYSLINUX installer ${SYSLINUX_INSTALLER}")
else()
    message(STATUS "No SYSLINUX_INSTALLER given: the program will carry no installer")
endif()

# Writes an .rc file that embeds `payload` as the installer resource.
function(brinlo_payload_rc out_file payload)
    file(TO_CMAKE_PATH "${payload}" payload)
    file(CONFIGURE OUTPUT "${out_file}" CONTENT
"// Generated: the installer the program writes to the drive.
LANGUAGE 0x04, 0x02
SYSLINUX EXEFILE \"${payload}\"
" @ONLY)
endfunction()
