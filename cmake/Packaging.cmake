# Installing the station. The programs go to bin/, their manual pages to man1/, the guides to the
# doc folders of the two Debian packages (debian/: the bench's velmar-tester, the line's
# velmar-line), and the desktop entry and icon where desktops look for them.
include(GNUInstallDirs)

foreach(program velmar-tester velmar-unitsim velmar-frames velmar-records velmar-line)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/docs/operator-guide.md ${PROJECT_SOURCE_DIR}/docs/unit-simulator.md
              ${PROJECT_SOURCE_DIR}/docs/records.md
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/velmar-tester)
install(FILES ${PROJECT_SOURCE_DIR}/docs/line-view.md ${PROJECT_SOURCE_DIR}/docs/records.md
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/velmar-line)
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
