# The packages: the program, its manual page and documents, and the one-file web page where it has
# been built; a .deb on Linux, a zip on Windows.
# A Windows user unpacks one folder: the program with its README and LICENSE beside it, with
# CR LF line ends so that every Windows editor shows them right.
if(WIN32)
  set(CMAKE_INSTALL_BINDIR .)
  foreach(doc README.md LICENSE)
    file(READ ${PROJECT_SOURCE_DIR}/${doc} text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    get_filename_component(stem ${doc} NAME_WE)
    file(WRITE ${CMAKE_BINARY_DIR}/crlf/${stem}.txt "${text}")
  endforeach()
  install(FILES ${CMAKE_BINARY_DIR}/crlf/README.txt ${CMAKE_BINARY_DIR}/crlf/LICENSE.txt
          DESTINATION .)
else()
  include(GNUInstallDirs)
  set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/ldsgen)
  # Debian keeps manual pages and changelogs gzipped, without timestamps.
  find_program(LDSGEN_GZIP gzip)
  set(gzipped ${CMAKE_BINARY_DIR}/gz)
  add_custom_command(OUTPUT ${gzipped}/ldsgen.1.gz ${gzipped}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${gzipped}
    COMMAND ${LDSGEN_GZIP} -9nc ${PROJECT_SOURCE_DIR}/doc/ldsgen.1 > ${gzipped}/ldsgen.1.gz
    COMMAND ${LDSGEN_GZIP} -9nc ${PROJECT_SOURCE_DIR}/doc/changelog.Debian >
            ${gzipped}/changelog.gz
    DEPENDS doc/ldsgen.1 doc/changelog.Debian)
  add_custom_target(ldsgen_docs ALL DEPENDS ${gzipped}/ldsgen.1.gz ${gzipped}/changelog.gz)
  install(FILES ${gzipped}/ldsgen.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES README.md doc/copyright ${gzipped}/changelog.gz DESTINATION ${doc_dir})
endif()
install(TARGETS ldsgen RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The web page in one file, built by the web preset (emscripten), goes into the packages where it
# has been built: beside ldsgen.exe, or in /usr/share/ldsgen.
set(LDSGEN_PAGE ${PROJECT_SOURCE_DIR}/build/web/site/ldsgen.html CACHE FILEPATH
    "The one-file web page the packages carry, if it is there when they are made")
if(WIN32)
  install(FILES ${LDSGEN_PAGE} DESTINATION . OPTIONAL)
else()
  install(FILES ${LDSGEN_PAGE} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/ldsgen OPTIONAL)
endif()

set(CPACK_PACKAGE_NAME ldsgen)
set(CPACK_PACKAGE_VENDOR "The ldsgen developers")
set(CPACK_PACKAGE_CONTACT "The ldsgen developers <ldsgen@users.noreply.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x86_64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "ldsgen asks four questions on the console (the script file
name, the model, the data file name and the number of occasions) and writes
an Mplus input script for a latent difference score model of longitudinal
data: one measured variable on N occasions, or two coupled variables. The
researcher then edits the title and starting values and runs the script in
Mplus.

Scripts are written to a temporary file and renamed into place when
complete, and files that are not ldsgen scripts are never replaced.")
endif()
include(CPack)
