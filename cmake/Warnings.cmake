# The warnings and sanitizers of our own targets, for the native build and the web module's.
# demobivista_target_options(target) gives a target both; each links them privately, so nothing
# it exports carries the warnings (the core carries the sanitizers to whatever links it).
option(DEMOBIVISTA_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(DEMOBIVISTA_WERROR "Treat the warnings of our own targets as errors (CI turns it on)" OFF)

add_library(demobivista_warnings INTERFACE)
# Clang's -Wconversion includes -Wsign-conversion, which GCC's does not; only the former is kept.
target_compile_options(demobivista_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                       $<$<CXX_COMPILER_ID:Clang>:-Wno-sign-conversion>
                       $<$<BOOL:${DEMOBIVISTA_WERROR}>:-Werror>)

add_library(demobivista_sanitizers INTERFACE)
if(DEMOBIVISTA_SANITIZE)
  target_compile_options(demobivista_sanitizers INTERFACE -fsanitize=address,undefined
                         -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(demobivista_sanitizers INTERFACE -fsanitize=address,undefined)
endif()

function(demobivista_target_options target)
  target_link_libraries(${target} PRIVATE demobivista_warnings demobivista_sanitizers)
endfunction()
