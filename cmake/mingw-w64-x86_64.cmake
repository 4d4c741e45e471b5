# Cross build for 64-bit Windows with Debian's mingw-w64 (posix threads flavour, which
# std::thread needs), run under Wine. Executables are linked static so that they need
# no mingw DLLs beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TLK_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TLK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TLK_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TLK_MINGW_TRIPLE}-windres)

# Only the cross sysroot and the folders a build adds itself are searched for libraries
# and headers, so that nothing of the Linux host (its ICU, its PCRE2) can be picked up.
set(CMAKE_FIND_ROOT_PATH /usr/${TLK_MINGW_TRIPLE})
list(APPEND CMAKE_FIND_ROOT_PATH ${TLK_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config looks only at what the build put into its own prefixes (TLK_WINDOWS_PREFIX,
# one folder or a list: the Windows builds of GoogleTest and PCRE2, and of Qt for the
# editor), never at the host's.
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TLK_WINDOWS_PREFIX)
set(TLK_PKG_CONFIG_DIRS ${TLK_WINDOWS_PREFIX})
list(TRANSFORM TLK_PKG_CONFIG_DIRS APPEND /lib/pkgconfig)
string(REPLACE ";" ":" TLK_PKG_CONFIG_DIRS "${TLK_PKG_CONFIG_DIRS}")
set(ENV{PKG_CONFIG_LIBDIR} "${TLK_PKG_CONFIG_DIRS}")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(ENV{PKG_CONFIG_PATH} "")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Debian's wine64 package keeps its loader outside PATH.
find_program(TLK_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(TLK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TLK_WINE})
endif()
