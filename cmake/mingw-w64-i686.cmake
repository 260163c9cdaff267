# Cross build for 32-bit Windows with Debian's MinGW-w64: qvuninstall is a
# 32-bit program, so that it reads the registry view the earlier 32-bit
# installer wrote.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(QV_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
