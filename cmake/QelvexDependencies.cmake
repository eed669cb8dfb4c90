# Every package that scripts/setup.sh installs is required. A missing one
# stops the configure step with the Debian package to install, rather than
# leaving programs or tests out of the build without a word.

# qelvex_require_modules(PREFIX DEBIAN-PACKAGES MODULE...) finds the
# pkg-config modules as the imported target PkgConfig::PREFIX.
function(qelvex_require_modules prefix packages)
  pkg_check_modules(${prefix} QUIET IMPORTED_TARGET GLOBAL ${ARGN})
  if(NOT ${prefix}_FOUND)
    message(FATAL_ERROR "${ARGN}: not found; install the Debian package(s) ${packages} (scripts/setup.sh does)")
  endif()
endfunction()

# qelvex_require_program(VARIABLE NAME DEBIAN-PACKAGE) sets VARIABLE to the
# program's path.
function(qelvex_require_program variable name package)
  find_program(${variable} ${name})
  if(NOT ${variable})
    message(FATAL_ERROR "${name}: not found; install the Debian package ${package} (scripts/setup.sh does)")
  endif()
endfunction()

# qelvex_require_package(NAME DEBIAN-PACKAGES [find_package arguments...])
macro(qelvex_require_package name packages)
  find_package(${name} ${ARGN} QUIET)
  if(NOT ${name}_FOUND)
    message(FATAL_ERROR "${name}: not found; install the Debian package(s) ${packages} (scripts/setup.sh does)")
  endif()
endmacro()
