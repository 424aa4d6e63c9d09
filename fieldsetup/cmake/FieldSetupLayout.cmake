# Where the field setup program's pieces lie, in the build tree and under an
# installation prefix alike:
#   bin/tavrix-field-setup
#   lib/tavrix-analog/   the application folder (registry value "Path"): the
#                        sensor plug-in, the resource chain, the language
#                        module and the demonstration file
#   etc/velmor/registry.ini
include_guard(GLOBAL)

# Cache entries, so that every folder sees them (the file is read once).
set(TAVRIX_APP_SUBDIR "lib/tavrix-analog" CACHE INTERNAL "application folder below the prefix")
set(TAVRIX_APP_BUILD_DIR "${PROJECT_BINARY_DIR}/${TAVRIX_APP_SUBDIR}" CACHE INTERNAL "application folder of the build tree")

# Builds a shared library or module into the application folder; programs
# that link it find it there through their run path.
function(tavrix_place_in_app_folder target)
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY "${TAVRIX_APP_BUILD_DIR}"
    INSTALL_RPATH "$ORIGIN")
  install(TARGETS ${target} LIBRARY DESTINATION ${TAVRIX_APP_SUBDIR} COMPONENT fieldsetup)
endfunction()

# tavrix_add_gui_test(NAME name SOURCES ... LIBS ... LABELS ...): a GoogleTest
# program whose main creates the Qt application on the offscreen platform.
function(tavrix_add_gui_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} tavrix_gui_test_main GTest::gtest GTest::gmock)
  string(REPLACE ";" "-" labels "${T_LABELS}")
  gtest_discover_tests(${T_NAME}
    PROPERTIES LABELS "${labels}" ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60
    DISCOVERY_MODE PRE_TEST)
endfunction()
