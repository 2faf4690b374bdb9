# What `cmake --install` puts under the prefix, and the Debian package `cpack -G DEB` makes
# of it: the player, its archive, the desktop entry and the icon. The content builder, the
# inspector, the tests and the benchmarks are build tools and stay out.
#
#   <prefix>/bin/quorvel
#   <prefix>/share/quorvel/data.vfs           (found from bin/ by app/data_location.cpp)
#   <prefix>/share/applications/quorvel.desktop
#   <prefix>/share/icons/hicolor/{48x48,256x256}/apps/quorvel.png

install(TARGETS quorvel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES packaging/quorvel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
if(TARGET quorvel_data)
  install(FILES ${PROJECT_BINARY_DIR}/data.vfs DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvel)
  install(DIRECTORY ${PROJECT_BINARY_DIR}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
else()
  message(STATUS "Installing the player without data.vfs and the icon: the content builder "
                 "is not part of this build")
endif()

if(QUORVEL_SANITIZE OR QUORVEL_FUZZ)
  message(STATUS "This build is instrumented for testing: package a Release build for others to install")
endif()

set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VENDOR Velmar)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Quorvel by Velmar, a real-time demo")
# Lines of the extended description stay under 80 columns, as Debian asks.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "A real-time demo with its own soundtrack: scenes with lens flares, metaballs,"
  "a swirl, a tunnel and a rewind montage, rendered with OpenGL. A launcher picks"
  "the screen mode; the player also writes snapshots and runs a timed demo"
  "without a screen.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY quorvel)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(QUORVEL_PACKAGE_MAINTAINER "Velmar <quorvel@velmar.invalid>"
    CACHE STRING "The maintainer named in the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUORVEL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries the player links come from dpkg-shlibdeps (dpkg-dev), each with the
# lowest version that provides the symbols used.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SDL opens the GL window-system libraries itself (GLX on X11, EGL on Wayland and for the
# headless modes), so no linked library names them; through libglvnd they bring Mesa.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, libegl1")
# --capture to .mp4 or .mkv runs the ffmpeg program; the player itself does not need it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ffmpeg")
set(CPACK_GENERATOR DEB)
include(CPack)
