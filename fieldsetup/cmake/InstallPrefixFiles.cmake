# Run by cmake --install: writes the files that name the installation prefix.
set(prefix "${CMAKE_INSTALL_PREFIX}")
set(root "$ENV{DESTDIR}${prefix}")

set(TAVRIX_REGISTRY_APP_DIR "${prefix}/${TAVRIX_APP_SUBDIR}")
configure_file("${TAVRIX_DATA_DIR}/registry.ini.in" "${root}/etc/velmor/registry.ini" @ONLY)
message(STATUS "Installing: ${root}/etc/velmor/registry.ini")

set(TAVRIX_PROGRAM "${prefix}/bin/tavrix-field-setup")
configure_file("${TAVRIX_DATA_DIR}/tavrix-field-setup.desktop.in"
               "${root}/share/applications/tavrix-field-setup.desktop" @ONLY)
message(STATUS "Installing: ${root}/share/applications/tavrix-field-setup.desktop")
