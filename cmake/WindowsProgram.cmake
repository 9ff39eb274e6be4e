# One Windows program: the entry, the main window with its resources,
# manifest and version information, and the installer it carries (an .rc
# file that names it, or none). The real program and the test build that carries a stand-in are
# both made here, so they cannot drift apart. An optional fourth argument
# is the .rc of the UEFI loader to carry.
function(brinlo_windows_program name payload_rc payload_file)
    set(efi_rc "${ARGV3}")
    set(manifest_rc ${PROJECT_SOURCE_DIR}/resources/Project1.rc)
    set(version_rc ${PROJECT_SOURCE_DIR}/resources/Version.rc)
    add_executable(${name} WIN32
        ${PROJECT_SOURCE_DIR}/ui/Project1.cpp
        $<TARGET_OBJECTS:brinlo_window_resources>
        ${manifest_rc}
        ${version_rc}
        ${payload_rc}
        ${efi_rc})
    target_include_directories(${name} PRIVATE ${BRINLO_GENERATED_RESOURCES})
    set_source_files_properties(${manifest_rc} PROPERTIES
        OBJECT_DEPENDS ${BRINLO_GENERATED_RESOURCES}/Project1.manifest)
    set_source_files_properties(${version_rc} PROPERTIES
        OBJECT_DEPENDS ${BRINLO_GENERATED_RESOURCES}/brinlo_version.h)
    if(payload_rc)
        set_source_files_properties(${payload_rc} PROPERTIES OBJECT_DEPENDS ${payload_file})
    endif()
    target_link_options(${name} PRIVATE -municode)
    target_link_libraries(${name} PRIVATE brinlo_ui)
    brinlo_warnings(${name})
endfunction()
