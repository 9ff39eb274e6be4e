# Warnings for the project's own targets; third-party code is built without.
function(brinlo_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
        -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
        $<$<BOOL:${BRINLO_WERROR}>:-Werror>)
endfunction()
