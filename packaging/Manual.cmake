# varnix_manual(TARGET PAGE): the manual page PAGE(1) and TARGET's help text
# "help/PAGE_help.h" (with "_" for "-") (namespace varnix::help), both made from
# packaging/man/PAGE.1.md, so the two cannot say different things.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
include(GNUInstallDirs)
# Also included by builds of their own (fuzz/), whose project folder is not this one.
set(VARNIX_MAN_SOURCES ${CMAKE_CURRENT_LIST_DIR}/man)
# The pages are dated with their version's release, from NEWS (not the build's
# day, so two builds make the same pages).
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../NEWS VARNIX_RELEASE_LINE
     REGEX "^varnix ${PROJECT_VERSION} \\([0-9-]+\\)$")
string(REGEX REPLACE "^.*\\((.*)\\)$" "\\1" VARNIX_RELEASE_DATE "${VARNIX_RELEASE_LINE}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../NEWS)

function(varnix_manual target page)
    set(tool ${VARNIX_MAN_SOURCES}/manpage.py)
    set(source ${VARNIX_MAN_SOURCES}/${page}.1.md)
    string(REPLACE "-" "_" stem ${page})
    set(header ${PROJECT_BINARY_DIR}/help/help/${stem}_help.h)
    set(man ${PROJECT_BINARY_DIR}/man/${page}.1.gz)
    add_custom_command(OUTPUT ${header} ${man}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/help/help ${PROJECT_BINARY_DIR}/man
        COMMAND Python3::Interpreter ${tool} ${source} --version ${PROJECT_VERSION} --date "${VARNIX_RELEASE_DATE}"
                --header ${header} --man ${man}
        DEPENDS ${tool} ${source}
        COMMENT "Manual page and help text of ${page}" VERBATIM)
    target_sources(${target} PRIVATE ${header} ${man})
    target_include_directories(${target} PRIVATE ${PROJECT_BINARY_DIR}/help)
    install(FILES ${man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
