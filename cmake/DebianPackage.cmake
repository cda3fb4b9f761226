# `cpack -G DEB` in the build folder makes velmora-downloader_<version>_<arch>.deb of
# what `cmake --install` puts in place: the program, its menu entry, icons and manual
# page, under /usr. The library dependencies come from the program itself
# (dpkg-shlibdeps from dpkg-dev, which needs file); the desktop's proxy plugins are recommended.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora-downloader)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "velmora-downloader")
set(CPACK_PACKAGE_CONTACT "velmora-downloader maintainers <maintainers@velmora.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "download one magazine issue from the Velmora reading site, one JPEG per page")
set(CPACK_PACKAGE_DESCRIPTION
  "A desktop tool that reads an issue's reader page, fetches the JPEG tiles each\n\
page is made of, stitches every page into one JPEG (0001.jpg, 0002.jpg, ...)\n\
and fetches again whatever is missing until the chosen range of pages is\n\
complete. Without a window it works from a terminal, SSH or a timer.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Added to the libraries' packages: Qt's Wayland platform, for desktops without X11.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "libproxy1-plugin-gsettings, libproxy1-plugin-kconfig, fonts-wqy-microhei | fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
