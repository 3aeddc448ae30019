# The Debian package: `cpack -G DEB` in a build folder gives velmora_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Velmora developers")
set(CPACK_PACKAGE_CONTACT "The Velmora developers <velmora@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "band-by-band pure-tone hearing test")
set(CPACK_PACKAGE_DESCRIPTION [=[
Velmora plays a pure tone on one ear at one of ten frequencies from
125 Hz to 16 kHz and lets you find the quietest level you can still
hear, by hand or with an automatic sweep. It is a self-administered
check with headphones, not a medical device. The window is in Japanese.]=])
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://github.com/velmora/velmora)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Libraries come from dpkg-shlibdeps; what the program only opens at run time
# it cannot see: a Japanese font, Qt's Japanese texts, the X11 platform plugin
# and ALSA's route to the desktop's sound server. Any Japanese Gothic will do:
# fontconfig finds it for the missing glyphs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "fonts-noto-cjk | fonts-japanese-gothic, qt6-translations-l10n, qt6-qpa-plugins, libasound2-plugins")
# A Wayland desktop runs the window natively with it, through XWayland without.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")

# cpack dates the package's files and archives with SOURCE_DATE_EPOCH; the
# build's source date stands in when the caller has not set one.
configure_file(${CMAKE_CURRENT_LIST_DIR}/CPackProjectConfig.cmake.in
  ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake)

include(CPack)
