# The 64-bit UEFI loader the Windows program may carry: Debian's
# syslinux-efi files, named by the root they lie under as Debian lays them
# out (/ for the system's own). Never part of the repository.
#
# brinlo_efi_payload_rc(<out.rc> <root>) checks the files and writes an .rc
# that embeds them; it stops with a clear message when one is missing or
# the loader and its ldlinux are not of one release.
#
# Usable in script mode too:
#   cmake -DSYSLINUX_EFI_DIR=ROOT -DBRINLO_EFI_RC=OUT.rc -P SyslinuxEfiPayload.cmake

cmake_policy(VERSION 3.25)


# The menus a configuration may name; their libraries follow.
set(BRINLO_EFI_MENUS menu.c32 vesamenu.c32 libutil.c32 libcom32.c32)

# "6.04" from a file's "Syslinux 6.04" banner, or "" without one.
function(brinlo_syslinux_version path out_var)
    file(STRINGS "${path}" banners REGEX "[Ss][Yy][Ss][Ll][Ii][Nn][Uu][Xx] [0-9]+\\.[0-9]+")
    set(version "")
    foreach(banner IN LISTS banners)
        if(banner MATCHES "[Ss][Yy][Ss][Ll][Ii][Nn][Uu][Xx] ([0-9]+\\.[0-9]+)")
            set(version "${CMAKE_MATCH_1}")
            break()
        endif()
    endforeach()
    set(${out_var} "${version}" PARENT_SCOPE)
endfunction()

# Whether the file is a 64-bit x86 ELF object, as every efi64 module is.
function(brinlo_is_elf64 path out_var)
    file(READ "${path}" head LIMIT 20 HEX)
    # \x7fELF, class 2 (64-bit), then e_machine 0x3e (x86-64) at byte 18.
    if(head MATCHES "^7f454c4602" AND head MATCHES "3e00$")
        set(${out_var} TRUE PARENT_SCOPE)
    else()
        set(${out_var} FALSE PARENT_SCOPE)
    endif()
endfunction()

function(brinlo_efi_payload_rc out_file root)
    if(root STREQUAL "/")
        set(root "")
    endif()
    set(loader "${root}/usr/lib/SYSLINUX.EFI/efi64/syslinux.efi")
    set(modules_dir "${root}/usr/lib/syslinux/modules/efi64")
    set(core "${modules_dir}/ldlinux.e64")
    foreach(needed "${loader}" "${core}")
        if(NOT EXISTS "${needed}")
            message(FATAL_ERROR "SYSLINUX_EFI_DIR: no ${needed} (Debian package syslinux-efi)")
        endif()
    endforeach()
    brinlo_syslinux_version("${loader}" loader_version)
    if(loader_version STREQUAL "")
        message(FATAL_ERROR "SYSLINUX_EFI_DIR: ${loader} carries no \"Syslinux N.NN\" "
            "banner; it is not SYSLINUX's EFI loader")
    endif()
    brinlo_is_elf64("${core}" core_is_elf64)
    if(NOT core_is_elf64)
        message(FATAL_ERROR "SYSLINUX_EFI_DIR: ${core} is not a 64-bit x86 ELF module; "
            "it is not the efi64 ldlinux")
    endif()
    # Debian's ldlinux.e64 names no version; one that does must be the loader's.
    brinlo_syslinux_version("${core}" core_version)
    if(NOT core_version STREQUAL "" AND NOT core_version STREQUAL loader_version)
        message(FATAL_ERROR "SYSLINUX_EFI_DIR: ${loader} is SYSLINUX ${loader_version} but "
            "${core} is SYSLINUX ${core_version}; both must come from one release")
    endif()

    # The menus and, transitively, the libraries their names point to.
    set(pending ${BRINLO_EFI_MENUS})
    set(modules "")
    while(pending)
        list(POP_FRONT pending module)
        if(module IN_LIST modules OR module STREQUAL "ldlinux.c32")
            continue()
        endif()
        set(path "${modules_dir}/${module}")
        if(NOT EXISTS "${path}")
            message(FATAL_ERROR "SYSLINUX_EFI_DIR: no ${path} (Debian package syslinux-efi)")
        endif()
        brinlo_is_elf64("${path}" module_is_elf64)
        if(NOT module_is_elf64)
            message(FATAL_ERROR "SYSLINUX_EFI_DIR: ${path} is not a 64-bit x86 ELF module")
        endif()
        list(APPEND modules "${module}")
        file(STRINGS "${path}" libraries REGEX "^lib[A-Za-z0-9_]*\\.c32$")
        list(APPEND pending ${libraries})
    endwhile()

    file(TO_CMAKE_PATH "${loader}" loader)
    file(TO_CMAKE_PATH "${core}" core)
    set(content "// Generated: SYSLINUX ${loader_version}'s 64-bit UEFI loader for \\EFI\\BOOT.\n")
    string(APPEND content "LANGUAGE 0x04, 0x02\n")
    string(APPEND content "EFI_LOADER EFIFILE \"${loader}\"\n")
    string(APPEND content "EFI_CORE EFIFILE \"${core}\"\n")
    set(index 0)
    set(names "")
    foreach(module IN LISTS modules)
        string(APPEND content "EFI_MODULE_${index} EFIFILE \"${modules_dir}/${module}\"\n")
        string(APPEND names "${module}\\n")
        math(EXPR index "${index} + 1")
    endforeach()
    # The modules' names, one a line, in the order of EFI_MODULE_<n>.
    string(APPEND content "EFI_MODULES EFIFILE { \"${names}\" }\n")
    file(CONFIGURE OUTPUT "${out_file}" CONTENT "${content}" @ONLY)
    message(STATUS "Carrying SYSLINUX ${loader_version}'s UEFI loader from "
        "${root}/usr/lib: ldlinux.e64 and ${modules}")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
    brinlo_efi_payload_rc("${BRINLO_EFI_RC}" "${SYSLINUX_EFI_DIR}")
    return()
endif()

set(SYSLINUX_EFI_DIR "" CACHE PATH
    "Root of Debian's syslinux-efi files to carry the UEFI loader from (/ for the system's)")
