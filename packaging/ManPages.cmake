# tavrix_add_man_page(program "what it does"): the program's manual page in
# section 1, made at build time by help2man from the program's own --help
# and --version, so that the page says what the program says. The page is
# installed compressed under share/man/man1.
include_guard(GLOBAL)

find_program(TAVRIX_HELP2MAN help2man)
if(TAVRIX_MAN_PAGES AND NOT TAVRIX_HELP2MAN)
  message(FATAL_ERROR "The manual pages need help2man (scripts/setup.sh installs it), "
                      "or configure with -DTAVRIX_MAN_PAGES=OFF")
endif()

function(tavrix_add_man_page program summary)
  if(NOT TAVRIX_MAN_PAGES)
    return()
  endif()
  set(page ${CMAKE_BINARY_DIR}/share/man/man1/${program}.1)
  add_custom_command(
    OUTPUT ${page} ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/share/man/man1
    # The programs run without a display and without a registry of the
    # machine's own; the page must not depend on either.
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
            ${TAVRIX_HELP2MAN} --no-info --no-discard-stderr --section=1 --name=${summary}
            --output=${page} $<TARGET_FILE:${program}>
    COMMAND gzip -9n -f -k ${page}
    DEPENDS ${program}
    COMMENT "Writing the manual page of ${program}"
    VERBATIM)
  add_custom_target(man_${program} ALL DEPENDS ${page})
  set_property(GLOBAL APPEND PROPERTY TAVRIX_MAN_PAGES_LIST ${page})
  install(FILES ${page}.gz DESTINATION share/man/man1 COMPONENT docs)
endfunction()
