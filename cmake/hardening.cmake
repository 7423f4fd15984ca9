# Linux builds get the hardening Debian builds its own packages with: fortified libc calls (in the
# optimised configurations, where the checks exist) and a Global Offset Table that is read-only
# once the program has started (relro + bindnow). Debian's compiler already makes
# position-independent executables. The sanitizer builds keep their own instrumentation instead.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT ORBE_SANITIZE)
  add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
