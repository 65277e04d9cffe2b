# Compile options shared by every target of the project.

# Floating point exactly as written: no fused multiply-add contraction (GCC
# contracts a*b+c by default in its GNU modes) and nothing like -ffast-math.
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
