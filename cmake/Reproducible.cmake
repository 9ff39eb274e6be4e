# The same source gives the same Project1.exe: no build folder paths and
# no build time in the binary. __DATE__ and __TIME__ are refused outright
# (-Wdate-time, an error with BRINLO_WERROR); the PE header's time stamp
# is left zero. A SOURCE_DATE_EPOCH in the environment is honoured by the
# tools that read one; scripts/check-reproducible.sh sets it and compares
# two builds in different folders.
include_guard(GLOBAL)

add_compile_options(
    -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
    -ffile-prefix-map=${CMAKE_BINARY_DIR}=build
    -Wdate-time)
add_link_options(-Wl,--no-insert-timestamp)
