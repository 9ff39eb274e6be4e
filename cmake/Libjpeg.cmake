# brinlo::jpeg: the libjpeg to link on this platform. Natively it is the
# system's libjpeg62-turbo; for Windows it is cross-built from Debian's source.
include_guard(GLOBAL)

add_library(brinlo_jpeg INTERFACE)
add_library(brinlo::jpeg ALIAS brinlo_jpeg)
if(WIN32)
    include(LibjpegWin32)
    target_link_libraries(brinlo_jpeg INTERFACE brinlo_jpeg_win32)
else()
    find_package(JPEG REQUIRED)
    target_link_libraries(brinlo_jpeg INTERFACE JPEG::JPEG)
endif()
