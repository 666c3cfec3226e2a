# The installed layout. The program's folder, <prefix>/lib/tessellarium, holds
# the executable and its resources (the tools in bin/linux-x86_64); it is what
# an update package holds and replaces, and the program finds its resources
# beside its own executable. <prefix>/bin/tessellarium links to it, and the
# desktop entry and the icon, named after the application identifier, put it
# in the desktop's application menu.
set(TESS_APP_ID app.tessellarium.desktop)
set(program_folder lib/tessellarium)

install(TARGETS tessellarium RUNTIME DESTINATION ${program_folder})
# The tools stay links to the system's yt-dlp and ffmpeg, as in the build.
install(DIRECTORY ${CMAKE_BINARY_DIR}/resources/ DESTINATION ${program_folder}/resources)
install(FILES ${CMAKE_SOURCE_DIR}/icons/icon.png DESTINATION share/icons/hicolor/512x512/apps RENAME ${TESS_APP_ID}.png)

# A relative link, so that the tree works wherever DESTDIR puts it.
set(launcher_folder ${CMAKE_BINARY_DIR}/install-launcher)
file(MAKE_DIRECTORY ${launcher_folder})
file(CREATE_LINK ../${program_folder}/tessellarium ${launcher_folder}/tessellarium SYMBOLIC)
install(DIRECTORY ${launcher_folder}/ DESTINATION bin)

# The entry names the launcher by its full path, known only when installing
# (`cmake --install --prefix` may choose another prefix than the configured one).
install(CODE "
  set(TESS_APP_ID ${TESS_APP_ID})
  set(TESS_LAUNCHER \"\${CMAKE_INSTALL_PREFIX}/bin/tessellarium\")
  configure_file(${CMAKE_SOURCE_DIR}/packaging/tessellarium.desktop.in
    ${CMAKE_BINARY_DIR}/install-entry/${TESS_APP_ID}.desktop @ONLY)
  file(INSTALL ${CMAKE_BINARY_DIR}/install-entry/${TESS_APP_ID}.desktop
    DESTINATION \"\${CMAKE_INSTALL_PREFIX}/share/applications\")
")
