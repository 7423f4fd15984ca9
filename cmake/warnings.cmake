# Warnings are errors for our own code; third-party sources are built with their defaults.
function(orbe_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                           -Wold-style-cast -Wcast-align -Wnull-dereference
                                           -Wformat=2 -Werror)
endfunction()
