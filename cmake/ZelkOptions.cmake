# Compile options shared by every target of the project.

# Floating point exactly as written: no fused multiply-add contraction and
# nothing like -ffast-math. GCC 12 contracts a*b+c into one fused operation by
# default wherever the target has one (aarch64, s390x, x86-64 with FMA): for
# C++ in every mode, -std=c++20 as much as -std=gnu++20; only its ISO C modes
# leave it off.
function(zelk_project_options target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /fp:precise)
    if(ZELK_WARNINGS_AS_ERRORS)
      target_compile_options(${target} PRIVATE /WX)
    endif()
  else()
    target_compile_options(${target} PRIVATE
      -Wall -Wextra -Wpedantic -Wconversion -Wshadow -ffp-contract=off)
    if(ZELK_WARNINGS_AS_ERRORS)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
  endif()
endfunction()
