# One Windows program: the entry, the main window with its resources and
# manifest, and the installer it carries (an .rc file that names it, or
# none). The real program and the test build that carries a stand-in are
# both made here, so they cannot drift apart.
function(brinlo_windows_program name payload_rc payload_file)
    set(manifest_rc ${PROJECT_SOURCE_DIR}/resources/Project1.rc)
    add_executable(${name} WIN32
        ${PROJECT_SOURCE_DIR}/ui/Project1.cpp
        $<TARGET_OBJECTS:brinlo_window_resources>
        ${manifest_rc}
        ${payload_rc})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/resources)
    set_source_files_properties(${manifest_rc} PROPERTIES
        OBJECT_DEPENDS ${PROJECT_SOURCE_DIR}/resources/Project1.manifest)
    if(payload_rc)
        set_source_files_properties(${payload_rc} PROPERTIES OBJECT_DEPENDS ${payload_file})
    endif()
    target_link_options(${name} PRIVATE -municode)
    target_link_libraries(${name} PRIVATE brinlo_ui)
    brinlo_warnings(${name})
endfunction()
