# Run by cmake --install: writes the files that name the installation prefix.
set(prefix "${CMAKE_INSTALL_PREFIX}")
set(root "$ENV{DESTDIR}${prefix}")

# The registry file goes where the programs look for it: etc/velmor beside
# the installation, except for the system's own prefix /usr, whose
# configuration lives in /etc (as a Debian package installs it).
if(prefix STREQUAL "/usr")
  set(registry_dir "$ENV{DESTDIR}/etc/velmor")
else()
  set(registry_dir "${root}/etc/velmor")
endif()
set(TAVRIX_REGISTRY_APP_DIR "${prefix}/${TAVRIX_APP_SUBDIR}")
configure_file("${TAVRIX_DATA_DIR}/registry.ini.in" "${registry_dir}/registry.ini" @ONLY)
message(STATUS "Installing: ${registry_dir}/registry.ini")

set(TAVRIX_PROGRAM "${prefix}/bin/tavrix-field-setup")
configure_file("${TAVRIX_DATA_DIR}/tavrix-field-setup.desktop.in"
               "${root}/share/applications/tavrix-field-setup.desktop" @ONLY)
message(STATUS "Installing: ${root}/share/applications/tavrix-field-setup.desktop")
