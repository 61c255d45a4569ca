
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/src/filters/design_two_pole.cpp" "src/CMakeFiles/vantrel.dir/filters/design_two_pole.cpp.obj" "gcc" "src/CMakeFiles/vantrel.dir/filters/design_two_pole.cpp.obj.d"
  "/work/main/src/filters/highpass.cpp" "src/CMakeFiles/vantrel.dir/filters/highpass.cpp.obj" "gcc" "src/CMakeFiles/vantrel.dir/filters/highpass.cpp.obj.d"
  "/work/main/src/filters/simple_predictor.cpp" "src/CMakeFiles/vantrel.dir/filters/simple_predictor.cpp.obj" "gcc" "src/CMakeFiles/vantrel.dir/filters/simple_predictor.cpp.obj.d"
  "/work/main/src/filters/super_smoother.cpp" "src/CMakeFiles/vantrel.dir/filters/super_smoother.cpp.obj" "gcc" "src/CMakeFiles/vantrel.dir/filters/super_smoother.cpp.obj.d"
  "/work/main/src/griffiths/griffiths_dominant_cycle.cpp" "src/CMakeFiles/vantrel.dir/griffiths/griffiths_dominant_cycle.cpp.obj" "gcc" "src/CMakeFiles/vantrel.dir/griffiths/griffiths_dominant_cycle.cpp.obj.d"
  "/work/main/src/griffiths/griffiths_predictor.cpp" "src/CMakeFiles/vantrel.dir/griffiths/griffiths_predictor.cpp.obj" "gcc" "src/CMakeFiles/vantrel.dir/griffiths/griffiths_predictor.cpp.obj.d"
  "/work/main/src/windows/dll_main.cpp" "src/CMakeFiles/vantrel.dir/windows/dll_main.cpp.obj" "gcc" "src/CMakeFiles/vantrel.dir/windows/dll_main.cpp.obj.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
