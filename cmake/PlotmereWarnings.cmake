# Warnings are applied per target (privately), so third-party headers pulled in
# through imported targets are not held to our flags.
add_library(plotmere_warnings INTERFACE)
target_compile_options(plotmere_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
    $<$<BOOL:${PLOTMERE_WERROR}>:-Werror>)
