src/CMakeFiles/vantrel.dir/filters/highpass.cpp.obj: \
 /work/main/src/filters/highpass.cpp /work/main/include/vantrel.h \
 /work/main/src/filters/design_two_pole.h
