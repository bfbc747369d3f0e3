# Shared by both clang toolchain files: Debian's clang for a mingw-w64 target (MINGW_TRIPLE), with
# the mingw-w64 headers and libraries, and the C++ library of the mingw-w64 gcc that is installed
# beside it. clang does not find that gcc's folder by itself (its version is named "12-win32").
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${MINGW_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${MINGW_TRIPLE})
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)
execute_process(COMMAND ${MINGW_TRIPLE}-g++ -print-libgcc-file-name OUTPUT_VARIABLE libgcc OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(MINGW_GCC_DIR "${libgcc}" DIRECTORY)
set(CMAKE_CXX_FLAGS_INIT "-isystem ${MINGW_GCC_DIR}/include/c++ -isystem ${MINGW_GCC_DIR}/include/c++/${MINGW_TRIPLE} -isystem ${MINGW_GCC_DIR}/include/c++/backward")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-L${MINGW_GCC_DIR}")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-target.cmake)
