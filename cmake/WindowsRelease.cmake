# The Windows release: `cpack` in the win32 build makes
# build/win32/package/Brinlo-<version>-win32.zip with Project1.exe and a
# short Chinese 说明.txt. A build without SYSLINUX_INSTALLER carries no
# installer and cannot prepare a drive; its archive says so in its name
# (Brinlo-<version>-win32-test-build.zip) and in the text.
include_guard(GLOBAL)

if(SYSLINUX_INSTALLER)
    set(BRINLO_RELEASE_NAME Brinlo-${PROJECT_VERSION}-win32)
    set(BRINLO_TEST_BUILD_NOTE "")
else()
    set(BRINLO_RELEASE_NAME Brinlo-${PROJECT_VERSION}-win32-test-build)
    set(BRINLO_TEST_BUILD_NOTE "
这是测试版本：程序没有内置 SYSLINUX 安装程序，点击“制作”只会提示无法制作，
不会写入任何内容。
")
endif()
set(BRINLO_RELEASE_ZIP ${CMAKE_BINARY_DIR}/package/${BRINLO_RELEASE_NAME}.zip)

# Notepad on older Windows reads UTF-8 only with the byte order mark, and
# shows lines only with CR LF.
set(readme_template ${PROJECT_SOURCE_DIR}/packaging/windows-readme.txt.in)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${readme_template})
file(READ ${readme_template} readme)
string(CONFIGURE "${readme}" readme @ONLY)
string(ASCII 239 187 191 byte_order_mark)
set(readme_file ${CMAKE_BINARY_DIR}/package-files/说明.txt)
file(CONFIGURE OUTPUT ${readme_file} CONTENT "${byte_order_mark}${readme}" @ONLY
    NEWLINE_STYLE CRLF)

install(TARGETS Project1 RUNTIME DESTINATION .)
install(FILES ${readme_file} DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Brinlo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_PACKAGE_FILE_NAME ${BRINLO_RELEASE_NAME})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
include(CPack)
