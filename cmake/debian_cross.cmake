# Cross-building for another Debian architecture through multiarch, with no sysroot: the cross
# compiler of the GNU triplet, the target's libraries and pkg-config files from
# /usr/lib/<triplet> (its :arm64 or :armhf development packages), shared headers from
# /usr/include, and Qt's code generators (moc, rcc, uic) from this machine's Qt.
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/debian_cross.cmake -DSONIMET_CROSS_TRIPLET=aarch64-linux-gnu
set(SONIMET_CROSS_TRIPLET "" CACHE STRING "GNU triplet to build for: aarch64-linux-gnu or arm-linux-gnueabihf")
if(NOT SONIMET_CROSS_TRIPLET)
  message(FATAL_ERROR "debian_cross.cmake needs -DSONIMET_CROSS_TRIPLET=aarch64-linux-gnu or arm-linux-gnueabihf")
endif()
# try_compile projects read this file again and need the triplet too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SONIMET_CROSS_TRIPLET)

string(REGEX REPLACE "-.*" "" processor "${SONIMET_CROSS_TRIPLET}")
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${processor})
set(CMAKE_C_COMPILER ${SONIMET_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${SONIMET_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${SONIMET_CROSS_TRIPLET})

# Libraries and packages of the target only; programs (moc, python3, gzip ...) of this machine.
set(CMAKE_FIND_ROOT_PATH /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_PREFIX_PATH /usr/lib/${SONIMET_CROSS_TRIPLET}/cmake)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${SONIMET_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Qt 6 finds its host tools through the build machine's Qt.
execute_process(COMMAND dpkg-architecture -qDEB_BUILD_MULTIARCH
  OUTPUT_VARIABLE build_multiarch OUTPUT_STRIP_TRAILING_WHITESPACE)
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${build_multiarch}/cmake)
