# The application identifier, made from the home domain the same way as
# veltrano::config::application_identifier: the domain's labels in reverse
# order, then ".desktop" ("veltrano.com" gives "com.veltrano.desktop"). The
# desktop entry, the icons and the AppStream file are named after it, so it
# has to be known when the project is configured; unit_shell checks that
# the two agree.
function(veltrano_application_identifier out home_domain)
  string(REPLACE "." ";" _labels "${home_domain}")
  list(REVERSE _labels)
  list(JOIN _labels "." _reversed)
  set(${out} "${_reversed}.desktop" PARENT_SCOPE)
endfunction()

# The application's own URL scheme, made from the home domain the same way
# as veltrano::application_scheme: the domain's first label ("veltrano.com"
# gives "veltrano"). The desktop entry declares it.
function(veltrano_application_scheme out home_domain)
  string(REPLACE "." ";" _labels "${home_domain}")
  list(GET _labels 0 _first)
  set(${out} "${_first}" PARENT_SCOPE)
endfunction()
