# Warnings are applied per target (privately), so third-party headers pulled in
# through imported targets are not held to our flags.
add_library(plotmere_warnings INTERFACE)
target_compile_options(plotmere_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
    $<$<BOOL:${PLOTMERE_WERROR}>:-Werror>)

# Adds a subfolder only once it has a CMakeLists.txt, so subsystems can land one at a time.
function(plotmere_optional_subdirectory dir)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
        add_subdirectory(${dir})
    endif()
endfunction()
