# What `cmake --install` puts under the prefix:
#
#   lib/quelmor/quelmor              the program, with its format plug-ins in
#   lib/quelmor/Plugins/*.so         Plugins/ beside it, where it looks for them
#   bin/quelmor                      a relative link to the program (the program
#                                    finds its folder through /proc/self/exe,
#                                    which resolves the link)
#   share/applications/quelmor.desktop
#   share/metainfo/io.github.quelmor.Quelmor.metainfo.xml
#   share/icons/hicolor/<n>x<n>/apps/quelmor.png   16, 32, 48 and 256 px
#
# The program folder is not writable for users, so an installed player keeps
# its settings, play list and statistics in $XDG_CONFIG_HOME/quelmor/.
include(GNUInstallDirs)

set(QUELMOR_PROGRAM_DIR "lib/quelmor" CACHE STRING "Folder under the prefix for the program and its Plugins")

# The program tells an installed copy of itself by this layout.
set_property(SOURCE ${CMAKE_SOURCE_DIR}/platform/program_directory.cpp TARGET_DIRECTORY quelmor_platform APPEND
             PROPERTY COMPILE_DEFINITIONS QUELMOR_PROGRAM_DIR="${QUELMOR_PROGRAM_DIR}"
                                          QUELMOR_BIN_DIR="${CMAKE_INSTALL_BINDIR}")

install(TARGETS quelmor RUNTIME DESTINATION ${QUELMOR_PROGRAM_DIR})
install(CODE "
    set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(MAKE_DIRECTORY \"\${bin}\")
    file(RELATIVE_PATH target \"/prefix/${CMAKE_INSTALL_BINDIR}\" \"/prefix/${QUELMOR_PROGRAM_DIR}/quelmor\")
    message(STATUS \"Installing: \${bin}/quelmor -> \${target}\")
    file(CREATE_LINK \"\${target}\" \"\${bin}/quelmor\" SYMBOLIC)
")

set(desktop ${CMAKE_SOURCE_DIR}/resources/desktop)
install(FILES ${desktop}/quelmor.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${desktop}/io.github.quelmor.Quelmor.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The window icon in its three sizes, and a large drawing of it (scripts/make_icon).
set(icons ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${CMAKE_SOURCE_DIR}/resources/icon_103.png DESTINATION ${icons}/16x16/apps RENAME quelmor.png)
install(FILES ${CMAKE_SOURCE_DIR}/resources/icon_103_32.png DESTINATION ${icons}/32x32/apps RENAME quelmor.png)
install(FILES ${CMAKE_SOURCE_DIR}/resources/icon_103_48.png DESTINATION ${icons}/48x48/apps RENAME quelmor.png)
install(FILES ${desktop}/quelmor_256.png DESTINATION ${icons}/256x256/apps RENAME quelmor.png)
