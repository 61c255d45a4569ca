# Empty custom commands generated dependencies file for vantrel_msvcrt_math_lib.
# This may be replaced when dependencies are built.
