# CMAKE generated file: DO NOT EDIT!
# Timestamp file for custom commands dependencies management for vantrel_msvcrt_math_lib.
