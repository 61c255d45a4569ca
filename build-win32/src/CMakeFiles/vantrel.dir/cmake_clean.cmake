file(REMOVE_RECURSE
  "CMakeFiles/vantrel.dir/filters/design_two_pole.cpp.obj"
  "CMakeFiles/vantrel.dir/filters/design_two_pole.cpp.obj.d"
  "CMakeFiles/vantrel.dir/filters/highpass.cpp.obj"
  "CMakeFiles/vantrel.dir/filters/highpass.cpp.obj.d"
  "CMakeFiles/vantrel.dir/filters/simple_predictor.cpp.obj"
  "CMakeFiles/vantrel.dir/filters/simple_predictor.cpp.obj.d"
  "CMakeFiles/vantrel.dir/filters/super_smoother.cpp.obj"
  "CMakeFiles/vantrel.dir/filters/super_smoother.cpp.obj.d"
  "CMakeFiles/vantrel.dir/griffiths/griffiths_dominant_cycle.cpp.obj"
  "CMakeFiles/vantrel.dir/griffiths/griffiths_dominant_cycle.cpp.obj.d"
  "CMakeFiles/vantrel.dir/griffiths/griffiths_predictor.cpp.obj"
  "CMakeFiles/vantrel.dir/griffiths/griffiths_predictor.cpp.obj.d"
  "CMakeFiles/vantrel.dir/windows/dll_main.cpp.obj"
  "CMakeFiles/vantrel.dir/windows/dll_main.cpp.obj.d"
  "Vantrel.dll"
  "Vantrel.pdb"
  "libVantrel.dll.a"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/vantrel.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
