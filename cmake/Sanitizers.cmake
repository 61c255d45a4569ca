# VANTREL_SANITIZE: a list of sanitizers (address;undefined, thread, ...)
# applied to every target of the build, library included.
set(VANTREL_SANITIZE "" CACHE STRING "Sanitizers for every target, e.g. address;undefined")
if(VANTREL_SANITIZE)
  list(JOIN VANTREL_SANITIZE "," _vantrel_sanitizers)
  add_compile_options(-fsanitize=${_vantrel_sanitizers} -fno-omit-frame-pointer
                      -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${_vantrel_sanitizers})
endif()
