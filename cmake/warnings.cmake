# The warnings of every target of ours, in one place: a target links
# tamberlo_warnings (PRIVATE) and compiles with them. Warnings are errors
# when TAMBERLO_WERROR is on.
if(NOT TARGET tamberlo_warnings)
  add_library(tamberlo_warnings INTERFACE)
  target_compile_options(tamberlo_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    -Wconversion -Wsign-conversion
    $<$<BOOL:${TAMBERLO_WERROR}>:-Werror>)
endif()
