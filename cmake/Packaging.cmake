# Installing the station, and its Debian package (make package, or cpack -G DEB in the build
# folder). The programs go to bin/, their manual pages to man1/, the guides to the package's doc
# folder, and the desktop entry and icon where desktops look for them.
include(GNUInstallDirs)

foreach(program velmar-tester velmar-unitsim velmar-frames velmar-records velmar-line)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/docs/operator-guide.md ${PROJECT_SOURCE_DIR}/docs/unit-simulator.md
              ${PROJECT_SOURCE_DIR}/docs/line-view.md
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/velmar-tester)
install(FILES ${PROJECT_SOURCE_DIR}/docs/man/velmar-tester.1 ${PROJECT_SOURCE_DIR}/docs/man/velmar-unitsim.1
              ${PROJECT_SOURCE_DIR}/docs/man/velmar-frames.1 ${PROJECT_SOURCE_DIR}/docs/man/velmar-records.1
              ${PROJECT_SOURCE_DIR}/docs/man/velmar-line.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The line's view as a service, installed but neither enabled nor started.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/velmar-line.service DESTINATION lib/systemd/system)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/velmar-tester.desktop
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/velmar-tester.svg
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)

set(CPACK_PACKAGE_NAME velmar-tester)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Velmar")
set(CPACK_PACKAGE_CONTACT "Velmar test engineering <test-engineering@velmar.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Factory test station for the Velmar radio control units")
set(CPACK_PACKAGE_DESCRIPTION
    "Tests the Aspen, Birch, Cedar and Larch control units over a serial line on the factory bench,\nwith the unit simulator and the frame tool for test engineers.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# The libraries the programs link (Qt 6 Core, Gui, Widgets, Serial Port and the C++ runtime) as
# dpkg-shlibdeps finds them; the platform plugins that the window needs are loaded at run time
# and so are named here, as is the narrow sans face that stands in for the windows' font.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-dejavu-extra")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "udev")
set(CPACK_STRIP_FILES ON)
# The database drivers Qt SQL loads at run time: SQLite for the bench's own records, PostgreSQL
# for a line's server.
string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libqt6sql6-sqlite")
# The line's view serves Chart.js from Debian's file, read at run time.
string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libjs-chart.js")
string(APPEND CPACK_DEBIAN_PACKAGE_RECOMMENDS ", libqt6sql6-psql")
include(CPack)
