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
# ca-certificates: the system's CA certificates HTTPS sites are checked against.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "libproxy1-plugin-gsettings, libproxy1-plugin-kconfig, fonts-wqy-microhei | fonts-noto-cjk, ca-certificates")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The same package from the same commit, whoever builds it where and when: the folders
# made on installing have one mode whatever the builder's umask, and the times in the
# archive are SOURCE_DATE_EPOCH -- as the environment gives it, else the time of the last
# commit (read when configuring, and handed to cpack by the file below). scripts/build
# exports it for the build as well, where Qt's resource compiler writes it in place of
# the files' times.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(VELMORA_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
if(VELMORA_SOURCE_DATE_EPOCH STREQUAL "")
  find_package(Git QUIET)
  if(Git_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE VELMORA_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE _git_result ERROR_QUIET)
    if(NOT _git_result EQUAL 0)
      set(VELMORA_SOURCE_DATE_EPOCH "")
    endif()
  endif()
endif()
set(_cpack_project ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake)
file(CONFIGURE OUTPUT ${_cpack_project} CONTENT [[
# Made by cmake/DebianPackage.cmake: the date of the package's files.
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "" AND NOT "@VELMORA_SOURCE_DATE_EPOCH@" STREQUAL "")
  set(ENV{SOURCE_DATE_EPOCH} "@VELMORA_SOURCE_DATE_EPOCH@")
endif()
]] @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${_cpack_project})

include(CPack)
