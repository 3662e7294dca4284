# Finds IT++, UMFPACK/AMD and LAPACK/BLAS and exposes them as imported targets:
#   qurel::itpp, qurel::umfpack, qurel::lapack
# Each failure names the Debian package that provides the missing piece.

find_package(PkgConfig)
if(NOT PKG_CONFIG_FOUND)
  message(FATAL_ERROR "pkg-config not found: install it (apt-get install pkg-config) or run scripts/setup.sh")
endif()

pkg_check_modules(ITPP IMPORTED_TARGET itpp)
if(NOT ITPP_FOUND)
  message(FATAL_ERROR "IT++ not found through pkg-config (itpp): install libitpp-dev or run scripts/setup.sh")
endif()
add_library(qurel::itpp ALIAS PkgConfig::ITPP)

find_path(UMFPACK_INCLUDE_DIR suitesparse/umfpack.h)
find_library(UMFPACK_LIBRARY umfpack)
find_library(AMD_LIBRARY amd)
find_library(SUITESPARSECONFIG_LIBRARY suitesparseconfig)
if(NOT UMFPACK_INCLUDE_DIR OR NOT UMFPACK_LIBRARY OR NOT AMD_LIBRARY)
  message(FATAL_ERROR "UMFPACK/AMD not found (suitesparse/umfpack.h, -lumfpack, -lamd): install libsuitesparse-dev or run scripts/setup.sh")
endif()
add_library(qurel_umfpack INTERFACE)
target_include_directories(qurel_umfpack SYSTEM INTERFACE ${UMFPACK_INCLUDE_DIR})
target_link_libraries(qurel_umfpack INTERFACE ${UMFPACK_LIBRARY} ${AMD_LIBRARY})
if(SUITESPARSECONFIG_LIBRARY)
  target_link_libraries(qurel_umfpack INTERFACE ${SUITESPARSECONFIG_LIBRARY})
endif()
add_library(qurel::umfpack ALIAS qurel_umfpack)

find_package(LAPACK)
if(NOT LAPACK_FOUND)
  message(FATAL_ERROR "LAPACK/BLAS not found: install liblapack-dev and libblas-dev or run scripts/setup.sh")
endif()
add_library(qurel_lapack INTERFACE)
target_link_libraries(qurel_lapack INTERFACE ${LAPACK_LIBRARIES})
add_library(qurel::lapack ALIAS qurel_lapack)
