# The exit page's host, checked one way for the build and for tools/release, which runs this file
# as a script (cmake -DVELMORA_EXIT_HOST=... -P cmake/ExitHost.cmake) before it touches anything.
# A host name only: no scheme, port, path or user part can ride into the address.
set(VELMORA_EXIT_HOST_PLACEHOLDER "www.velmora.example")

function(velmora_check_exit_host host)
  if(NOT host MATCHES "^[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*$")
    message(FATAL_ERROR "VELMORA_EXIT_HOST must be a host name, got '${host}'")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  velmora_check_exit_host("${VELMORA_EXIT_HOST}")
endif()
