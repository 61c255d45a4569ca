# VANTREL_SANITIZE: a list of sanitizers (address;undefined, thread, ...)
# applied to every target of the build, library included.
#
# The shared libraries are linked with --no-undefined, which holds with GCC:
# it links every object, shared libraries included, to the sanitizers'
# shared runtimes. Clang links a runtime only into executables, statically,
# unless told otherwise, and leaves a shared library's calls into it
# undefined. So with clang AddressSanitizer and UndefinedBehaviorSanitizer
# use the shared runtimes everywhere (-shared-libsan: one runtime per
# process, also for a library that an unsanitized host loads, given the
# runtime preloaded), found through the executables' run path; and the
# shared libraries of a ThreadSanitizer build, whose runtime clang links
# statically into the executable only, take its symbols from the executable
# that loads them (-z undefs after --no-undefined).
set(VANTREL_SANITIZE "" CACHE STRING "Sanitizers for every target, e.g. address;undefined")
set(VANTREL_SANITIZER_LIBRARY_LINK_OPTIONS "")
if(VANTREL_SANITIZE)
  list(JOIN VANTREL_SANITIZE "," _vantrel_sanitizers)
  add_compile_options(-fsanitize=${_vantrel_sanitizers} -fno-omit-frame-pointer
                      -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${_vantrel_sanitizers})
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    if("thread" IN_LIST VANTREL_SANITIZE)
      set(VANTREL_SANITIZER_LIBRARY_LINK_OPTIONS -Wl,-z,undefs)
    else()
      add_link_options(-shared-libsan)
      execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-runtime-dir
                      OUTPUT_VARIABLE _vantrel_sanitizer_runtime_dir
                      OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(_vantrel_sanitizer_runtime_dir)
        add_link_options(-Wl,-rpath,${_vantrel_sanitizer_runtime_dir})
      endif()
    endif()
  endif()
endif()
