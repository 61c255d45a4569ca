# Installation: the headers, the shared libraries (versioned soname on ELF,
# a DLL plus its import library on Windows), the vantrel tool, a CMake
# package (find_package(Vantrel) gives Vantrel::vantrel and
# Vantrel::vantrel_stream) and one .pc file per library.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VANTREL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Vantrel)
set(VANTREL_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(TARGETS vantrel EXPORT VantrelTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/vantrel.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(TARGET vantrel_stream)
  # vantrel_stream.h includes vantrel.h (the calling convention and the
  # limits), which the lines above install; the two libraries do not link
  # each other.
  install(TARGETS vantrel_stream EXPORT VantrelTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/include/vantrel_stream.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  if(EXISTS ${PROJECT_SOURCE_DIR}/include/vantrel/stream.hpp)
    install(FILES ${PROJECT_SOURCE_DIR}/include/vantrel/stream.hpp
      DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vantrel)
  endif()
endif()
if(TARGET vantrel_cli)
  install(TARGETS vantrel_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(EXPORT VantrelTargets NAMESPACE Vantrel:: DESTINATION ${VANTREL_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/VantrelConfig.cmake.in
  ${PROJECT_BINARY_DIR}/VantrelConfig.cmake INSTALL_DESTINATION ${VANTREL_CMAKE_DIR})
# One soname per major version: a 1.x consumer takes any later 1.y.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VantrelConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VantrelConfig.cmake ${PROJECT_BINARY_DIR}/VantrelConfigVersion.cmake
  DESTINATION ${VANTREL_CMAKE_DIR})

# pkg-config. The prefix is found from the .pc file's own place, so an
# install with `cmake --install --prefix` elsewhere still points at itself.
if(IS_ABSOLUTE ${VANTREL_PC_DIR})
  set(VANTREL_PC_PREFIX ${CMAKE_INSTALL_PREFIX})
else()
  file(RELATIVE_PATH up /root/${VANTREL_PC_DIR} /root)
  string(REGEX REPLACE "/$" "" up "${up}")
  set(VANTREL_PC_PREFIX "\${pcfiledir}/${up}")
endif()
# pkg-config has no notion of the loader path: without an rpath a program
# linked from a prefix outside the loader's directories links but does not
# start. So the Libs line carries -Wl,-rpath,${libdir} by default. A system
# install (prefix /usr, or a distribution package, whose policy forbids
# rpaths) gets none; -DVANTREL_PKGCONFIG_RPATH=OFF drops it anywhere.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(vantrel_pc_rpath_default OFF)
else()
  set(vantrel_pc_rpath_default ON)
endif()
option(VANTREL_PKGCONFIG_RPATH "Put -Wl,-rpath,\${libdir} into the .pc files' Libs"
       ${vantrel_pc_rpath_default})
if(VANTREL_PKGCONFIG_RPATH AND NOT WIN32)
  set(VANTREL_PC_RPATH " -Wl,-rpath,\${libdir}")
else()
  set(VANTREL_PC_RPATH "")
endif()

# vantrel_pkg_config(TARGET NAME DESCRIPTION): <TARGET>.pc for the library
# TARGET. -l names the import library on Windows (libVantrel.dll.a), hence
# the target's output name.
function(vantrel_pkg_config target name description)
  get_target_property(VANTREL_PC_LINK_NAME ${target} OUTPUT_NAME)
  if(NOT VANTREL_PC_LINK_NAME)
    set(VANTREL_PC_LINK_NAME ${target})
  endif()
  set(VANTREL_PC_NAME ${name})
  set(VANTREL_PC_DESCRIPTION ${description})
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/vantrel.pc.in ${PROJECT_BINARY_DIR}/${target}.pc
    @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${target}.pc DESTINATION ${VANTREL_PC_DIR})
endfunction()

vantrel_pkg_config(vantrel Vantrel "${PROJECT_DESCRIPTION}")
if(TARGET vantrel_stream)
  vantrel_pkg_config(vantrel_stream "Vantrel stream"
    "${PROJECT_DESCRIPTION}, one sample at a time")
endif()
