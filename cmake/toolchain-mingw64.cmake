# Cross build for 64-bit Windows with Debian's mingw-w64 compilers
# (packages g++-mingw-w64-x86-64-posix and wine for the tests):
#
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
#         -DKORVANE_GTEST_SOURCE_DIR=/usr/src/googletest
#   cmake --build build-win && ctest --test-dir build-win
#
# With Qt for Windows (scripts/build-windows-qt.sh prints its prefix) the
# window, the tool and their tests are built as well:
#
#   cmake ... -DKORVANE_WINDOWS_QT=/var/cache/korvane-winqt/... -DKORVANE_BUILD_APP=ON
#
# The -posix compilers carry std::thread and std::mutex. Without Qt the
# programs link libgcc, libstdc++ and winpthreads statically, so a built .exe
# runs without any MinGW DLL beside it. With Qt they link them as DLLs, as
# Qt's own DLLs do: one C++ library in the process, not two copies.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(korvane_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${korvane_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${korvane_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${korvane_mingw}-windres)

# Seen by the compiler checks too, which run with this file alone.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KORVANE_WINDOWS_QT)

set(CMAKE_FIND_ROOT_PATH /usr/${korvane_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The mingw runtime DLLs: the compiler's own folder and the winpthreads one.
set(korvane_mingw_dll_dirs /usr/lib/gcc/${korvane_mingw}/12-posix /usr/${korvane_mingw}/lib)

if(KORVANE_WINDOWS_QT)
  list(APPEND CMAKE_FIND_ROOT_PATH ${KORVANE_WINDOWS_QT})
  list(APPEND CMAKE_PREFIX_PATH ${KORVANE_WINDOWS_QT})
  # moc, rcc, uic, lupdate and lrelease: Debian's Qt of the same version.
  set(QT_HOST_PATH /usr)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
  list(JOIN korvane_mingw_dll_dirs ":" korvane_wine_path)
  string(PREPEND korvane_wine_path "${KORVANE_WINDOWS_QT}/bin:")
else()
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
  set(korvane_wine_path "")
endif()

# Tests (and GoogleTest's test discovery) run the .exe files under wine,
# through tests/support/wine_run.sh: a wine prefix of the build folder's own
# for each network namespace, with its wineserver started inside it, and
# the tests' QT_* variables handed on (wine drops them); Qt's and MinGW's
# DLLs found through WINEPATH.
find_program(KORVANE_WINE NAMES wine64 wine)
if(KORVANE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      env KORVANE_WINE_ROOT=${CMAKE_BINARY_DIR}/wine KORVANE_WINE_DLL_DIRS=${korvane_wine_path}
      bash ${CMAKE_CURRENT_LIST_DIR}/../tests/support/wine_run.sh)
endif()
