# libjpeg for the Windows build: Debian's libjpeg-turbo source package,
# fetched and cross-built inside the build tree with our own toolchain.
# SIMD is off (no NASM needed) and only the static libjpeg is installed.
# Defines the imported target brinlo_jpeg_win32.
#
# BRINLO_JPEG_PREBUILT names the install folder of such a build made
# before (<build>/libjpeg-turbo/install): a second build of the same
# source, as the reproducibility check makes, takes it instead of
# building it again.
include_guard(GLOBAL)
include(ExternalProject)

set(BRINLO_JPEG_PREBUILT "" CACHE PATH "An install folder of this libjpeg build to reuse")
if(BRINLO_JPEG_PREBUILT)
    add_library(brinlo_jpeg_win32 STATIC IMPORTED GLOBAL)
    set_target_properties(brinlo_jpeg_win32 PROPERTIES
        IMPORTED_LOCATION ${BRINLO_JPEG_PREBUILT}/lib/libjpeg.a
        INTERFACE_INCLUDE_DIRECTORIES ${BRINLO_JPEG_PREBUILT}/include)
    return()
endif()

set(BRINLO_JPEG_ROOT ${CMAKE_BINARY_DIR}/libjpeg-turbo)
set(BRINLO_JPEG_PREFIX ${BRINLO_JPEG_ROOT}/install)
set(BRINLO_JPEG_LIBRARY ${BRINLO_JPEG_PREFIX}/lib/libjpeg.a)

ExternalProject_Add(libjpeg_turbo_win32
    PREFIX ${BRINLO_JPEG_ROOT}
    SOURCE_DIR ${BRINLO_JPEG_ROOT}/source
    DOWNLOAD_COMMAND sh ${PROJECT_SOURCE_DIR}/scripts/fetch-debian-source.sh
        libjpeg-turbo ${BRINLO_JPEG_ROOT}/source
    UPDATE_COMMAND ""
    PATCH_COMMAND ""
    CMAKE_ARGS
        -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-i686.cmake
        -DCMAKE_BUILD_TYPE=Release
        -DCMAKE_INSTALL_PREFIX=${BRINLO_JPEG_PREFIX}
        -DCMAKE_INSTALL_LIBDIR:PATH=lib
        -DCMAKE_INSTALL_INCLUDEDIR:PATH=include
        -DWITH_SIMD=0
        -DENABLE_SHARED=0
        -DWITH_TURBOJPEG=0
    BUILD_BYPRODUCTS ${BRINLO_JPEG_LIBRARY}
    LOG_DOWNLOAD ON
    LOG_CONFIGURE ON
    LOG_BUILD ON
    LOG_INSTALL ON
    LOG_OUTPUT_ON_FAILURE ON)

# The include folder must exist when the build is generated.
file(MAKE_DIRECTORY ${BRINLO_JPEG_PREFIX}/include)
add_library(brinlo_jpeg_win32 STATIC IMPORTED GLOBAL)
set_target_properties(brinlo_jpeg_win32 PROPERTIES
    IMPORTED_LOCATION ${BRINLO_JPEG_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${BRINLO_JPEG_PREFIX}/include)
add_dependencies(brinlo_jpeg_win32 libjpeg_turbo_win32)
