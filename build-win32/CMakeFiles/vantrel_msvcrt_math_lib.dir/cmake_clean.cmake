file(REMOVE_RECURSE
  "CMakeFiles/vantrel_msvcrt_math_lib"
  "libvantrel_msvcrt_math.a"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/vantrel_msvcrt_math_lib.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
