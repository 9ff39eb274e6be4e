# How brinlo-usb is installed on Linux: `cmake --install` puts the program,
# its English catalogue, manual page and bash completion where Debian keeps
# them, and CPack makes the Debian package of the same files:
# build/<preset>/package/brinlo-usb_<version>_<arch>.deb.
include_guard(GLOBAL)

set(BRINLO_PACKAGE_MAINTAINER "Brinlo USB maker developers <brinlo-usb@brinlo.example>"
    CACHE STRING "The Maintainer of the Debian package: a name and a mail address")

set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
set(built_dir ${CMAKE_BINARY_DIR}/share)
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/brinlo-usb)

# Debian keeps manual pages and changelogs compressed, without the name and
# time gzip would otherwise record, so the same source gives the same bytes.
function(brinlo_gzip_at_build_time target source)
    add_custom_command(OUTPUT ${source}.gz
        COMMAND gzip -9nkf ${source}
        DEPENDS ${source}
        VERBATIM)
    add_custom_target(${target} ALL DEPENDS ${source}.gz)
endfunction()

configure_file(${PROJECT_SOURCE_DIR}/docs/brinlo-usb.1.in ${built_dir}/man/man1/brinlo-usb.1 @ONLY)
brinlo_gzip_at_build_time(brinlo_manual_page ${built_dir}/man/man1/brinlo-usb.1)
configure_file(${packaging_dir}/changelog.in ${built_dir}/doc/brinlo-usb/changelog @ONLY)
brinlo_gzip_at_build_time(brinlo_changelog ${built_dir}/doc/brinlo-usb/changelog)

install(FILES ${built_dir}/man/man1/brinlo-usb.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${packaging_dir}/brinlo-usb.bash-completion
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME brinlo-usb)
install(FILES ${packaging_dir}/copyright ${built_dir}/doc/brinlo-usb/changelog.gz
    DESTINATION ${doc_dir})

execute_process(COMMAND dpkg --print-architecture
    OUTPUT_VARIABLE BRINLO_DEB_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE)
set(BRINLO_DEB_FILE
    ${CMAKE_BINARY_DIR}/package/brinlo-usb_${PROJECT_VERSION}_${BRINLO_DEB_ARCHITECTURE}.deb)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brinlo-usb)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "${BRINLO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${BRINLO_DEB_ARCHITECTURE})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# What the program runs: mcopy, mmd and mdir (mtools), mkfs.fat
# (dosfstools), syslinux (syslinux), the modules and MBR it reads
# (syslinux-common), the EFI loader with its modules that every drive
# gets for UEFI (syslinux-efi), and libblkid1, which --list probes file
# systems with. dpkg-shlibdeps adds the versions of the libraries it links.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "mtools, dosfstools, syslinux, syslinux-common, syslinux-efi, libblkid1")
# --try boots the drive in QEMU under SeaBIOS and OVMF; without them it
# says which packages to install, so they are recommended, not required.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qemu-system-x86, ovmf, ovmf-ia32")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "prepare a USB drive or disk image as Brinlo boot media")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[brinlo-usb writes the boot files and installation content of the Brinlo
system (the folders isolinux, server and linux) to an unmounted FAT
partition or a disk image and installs the SYSLINUX boot loader with the
system's syslinux, so that the drive boots the Brinlo installer under BIOS
and, with syslinux-efi's loader in /EFI/BOOT, under 64-bit UEFI. The copies
are made with mtools; image files need no root rights. Mounted, non-FAT or
too small targets and the disk of the running system are refused before
anything is written. brinlo-usb --try boots a drive in QEMU, without
writing to it, and shows what the server will show under each firmware.

brinlo-usb 把 Brinlo 系统的启动文件和安装内容（isolinux、
server 和 linux 三个文件夹）写入未挂载的 FAT 分区或磁盘镜像，
并用系统的 syslinux 安装引导，使它可以从 USB 启动。
写入之前会检查目标，已挂载、不是 FAT、空间不足的目标
和装有当前系统的磁盘都会被拒绝，什么也不写。]=])
include(CPack)
