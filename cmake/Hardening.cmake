# The distribution's hardening as every build's default, so that what
# `cmake --install` puts in place is built like the Debian package: a stack
# protector, fortified C library calls, full RELRO with immediate binding,
# and a position-independent executable. Sanitizer builds go without: the
# fortified calls get in AddressSanitizer's way.
option(VELTRANO_HARDENING "Build with the distribution's hardening flags" ON)
if(VELTRANO_HARDENING AND NOT VELTRANO_SANITIZE)
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_compile_options(-fstack-protector-strong -fstack-clash-protection)
  # Fortified calls need the optimiser. A package build passes its own
  # value and no build type of these, so the two never meet.
  add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
