# Windows builds: one self-contained exe (static run-time, system DLLs only), wide entry points,
# and the hardening the mingw-w64 toolchain can give.
# Size over speed: the program's time goes to the system's DLLs and windows, not to our code.
set(CMAKE_CXX_FLAGS_RELEASE "-Os -DNDEBUG")
set(CMAKE_C_FLAGS_RELEASE "-Os -DNDEBUG")
# The program runs on every Windows from Vista on: its code sees only Vista's API, so a direct call
# of anything newer does not compile (newer functions are looked up at run time). The tests and
# tools see Windows 10's (tests/CMakeLists.txt).
set(VELMORA_WINDOWS_TARGET 0x0600)
add_compile_definitions(UNICODE _UNICODE STRICT WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=${VELMORA_WINDOWS_TARGET}
                        WINVER=${VELMORA_WINDOWS_TARGET})
add_compile_options(-fstack-protector-strong -D_FORTIFY_SOURCE=2 "-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.")
# Smaller at no cost in speed or hardening: the linker drops every function and datum nothing
# reaches. (The shipped program is also optimised at link time: CMakeLists.txt.)
add_compile_options(-ffunction-sections -fdata-sections)
add_link_options(-Wl,--gc-sections)
add_link_options(-static -fstack-protector-strong
  -Wl,--dynamicbase,--nxcompat,--tsaware
  -Wl,--major-subsystem-version,6,--minor-subsystem-version,0
  -Wl,--major-os-version,6,--minor-os-version,0)
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  add_link_options(-Wl,--high-entropy-va)
else()
  # Our code registers no SEH frames (i686 C++ exceptions are DWARF-2), so NO_SEH is honest.
  add_link_options(-Wl,--no-seh,--large-address-aware)
endif()
# No debug data, symbols or build paths in what we ship.
add_link_options(-s)
# No link timestamp, so two builds of one commit are byte-identical.
add_link_options(-Wl,--no-insert-timestamp)
set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} -c 65001")
