# Installation: the header, the shared library (versioned soname on ELF,
# Vantrel.dll plus its import library on Windows), the vantrel tool, a CMake
# package (find_package(Vantrel) gives Vantrel::vantrel) and vantrel.pc.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VANTREL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Vantrel)

install(TARGETS vantrel EXPORT VantrelTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/vantrel.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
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

# pkg-config: -l names the import library on Windows (libVantrel.dll.a).
# The prefix is found from the .pc file's own place, so an install with
# `cmake --install --prefix` elsewhere still points at itself.
set(VANTREL_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE ${VANTREL_PC_DIR})
  set(VANTREL_PC_PREFIX ${CMAKE_INSTALL_PREFIX})
else()
  file(RELATIVE_PATH up /root/${VANTREL_PC_DIR} /root)
  string(REGEX REPLACE "/$" "" up "${up}")
  set(VANTREL_PC_PREFIX "\${pcfiledir}/${up}")
endif()
get_target_property(VANTREL_LINK_NAME vantrel OUTPUT_NAME)
if(NOT VANTREL_LINK_NAME)
  set(VANTREL_LINK_NAME vantrel)
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/vantrel.pc.in ${PROJECT_BINARY_DIR}/vantrel.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vantrel.pc DESTINATION ${VANTREL_PC_DIR})
