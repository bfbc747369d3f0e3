# The exit page's host, checked one way for the build and for tools/release, which runs this file
# as a script (cmake -DVELMORA_EXIT_HOST=... -P cmake/ExitHost.cmake) before it touches anything;
# there it prints the reason alone, on one line, and fails.
# A host name only, by the DNS's rules: labels of 1 to 63 letters, digits and hyphens, no hyphen at
# either end, 253 characters at most in all. No scheme, port, path or user part can ride into the
# address. A name in other letters is refused with a request for its ASCII form: which form a name
# takes depends on the standard applied (IDNA 2003 or 2008 differ), and the host goes into every exe,
# so the publisher gives the one they registered.
set(VELMORA_EXIT_HOST_PLACEHOLDER "www.velmora.example")

# Sets `out` to why `host` is not a host name the DNS can have, or to "" if it is one.
function(velmora_exit_host_problem host out)
  set(problem "")
  string(LENGTH "${host}" length)
  if(host STREQUAL "")
    set(problem "is empty")
  elseif(host MATCHES "[/:?#@\\\\ \t\r\n]")
    set(problem "must be a host name alone, such as www.example.com (no scheme, port or path)")
  elseif(NOT host MATCHES "^[!-~]*$")
    set(problem "has letters outside ASCII: give the name's ASCII form (xn--...), as registered")
  elseif(length GREATER 253)
    set(problem "is ${length} characters long; a host name has 253 at most")
  elseif(host MATCHES "^\\.|\\.\\.|\\.$")
    set(problem "has an empty label (a dot at either end, or two together)")
  else()
    string(REPLACE "." ";" labels "${host}")
    foreach(label IN LISTS labels)
      string(LENGTH "${label}" size)
      if(size GREATER 63)
        set(problem "has a label of ${size} characters; a label has 1 to 63")
        break()
      elseif(NOT label MATCHES "^[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?$")
        set(problem "has the label '${label}'; a label is letters, digits and hyphens, with no hyphen at either end")
        break()
      endif()
    endforeach()
  endif()
  set(${out} "${problem}" PARENT_SCOPE)
endfunction()

function(velmora_check_exit_host host)
  velmora_exit_host_problem("${host}" problem)
  if(problem)
    message(FATAL_ERROR "VELMORA_EXIT_HOST ${problem}, got '${host}'")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  velmora_exit_host_problem("${VELMORA_EXIT_HOST}" problem)
  if(problem)
    message(NOTICE "${problem}")
    message(FATAL_ERROR "refused")
  endif()
endif()
