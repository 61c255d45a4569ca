# Floating-point flags of every Vantrel target (library, tests, benchmarks,
# tools). Every output bit of the library is fixed by IEEE 754 rounding of
# each written operation, so the compiler must not change a single one:
#
#   -ffp-contract=off    no fused multiply-add: a*b+c must round twice.
#   -fno-fast-math       no reassociation, no reciprocal tricks, no
#                        flush-to-zero start-up code (stated, not just
#                        implied by the default).
#   -fno-builtin-exp/cos/sin
#                        call the runtime's double exp, cos and sin every
#                        time: no compile-time folding with a differently
#                        rounded value, and no fusing of a cos and a sin of
#                        the same angle into sincos, which need not give the
#                        same bits and which the Windows runtime lacks.
#   -msse2 -mfpmath=sse  (32-bit x86) double arithmetic in SSE2 registers,
#                        never in the x87 unit's 80-bit precision.
#   -mstackrealign       (32-bit Windows) hosts only guarantee 4-byte stack
#                        alignment; SSE2 spills need 16.
#
# Never fast math, the optimisation level that implies it, FMA instructions
# or fast contraction. MSVC: /fp:precise.
function(vantrel_floating_point_flags target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /fp:precise)
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      target_compile_options(${target} PRIVATE /arch:SSE2)
    endif()
    return()
  endif()
  target_compile_options(${target} PRIVATE
    -ffp-contract=off -fno-fast-math
    -fno-builtin-exp -fno-builtin-cos -fno-builtin-sin)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i[3-6]86|x86)$" OR
     (CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "86"))
    target_compile_options(${target} PRIVATE -msse2 -mfpmath=sse)
    if(WIN32)
      target_compile_options(${target} PRIVATE -mstackrealign)
    endif()
  endif()
endfunction()
