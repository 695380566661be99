# Where `cmake --install` and the Debian package put each part, relative to the prefix.
#
# The plug-ins (the display plug-in's two files and the model plug-ins) are private shared
# objects a simulator loads by path, never through the system linker's search: they go into the
# package's own folder under the library folder, as the file-system hierarchy wants for private
# architecture-dependent files. The FMUs are archives an FMI host unpacks; they carry their
# binaries inside, per platform, so they are data in share/. harrowSim finds both through the
# paths from its own folder below, so a prefix moved elsewhere keeps working.
include(GNUInstallDirs)

set(HARROW_INSTALL_PLUGINDIR ${CMAKE_INSTALL_LIBDIR}/harrow)
set(HARROW_INSTALL_FMUDIR ${CMAKE_INSTALL_DATADIR}/harrow/fmus)
set(HARROW_INSTALL_PYTHONDIR ${CMAKE_INSTALL_DATADIR}/harrow/python)
set(HARROW_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/harrow)

# The plug-in and FMU folders as seen from the programs' folder ("../lib/harrow").
file(RELATIVE_PATH HARROW_PLUGINDIR_FROM_BINDIR /${CMAKE_INSTALL_BINDIR} /${HARROW_INSTALL_PLUGINDIR})
file(RELATIVE_PATH HARROW_FMUDIR_FROM_BINDIR /${CMAKE_INSTALL_BINDIR} /${HARROW_INSTALL_FMUDIR})
file(RELATIVE_PATH HARROW_PYTHONDIR_FROM_BINDIR /${CMAKE_INSTALL_BINDIR} /${HARROW_INSTALL_PYTHONDIR})
