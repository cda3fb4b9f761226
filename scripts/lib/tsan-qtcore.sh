# Sourced by scripts/test: builds Qt Core with ThreadSanitizer, for the thread run.
#
# build_tsan_qtcore FOLDER
# Prints the folder that holds the built libQt6Core.so.6. The library is built once per
# version of Debian's libqt6core6, from Debian's own source of that version (the upstream
# tarball with Debian's patches), with Debian's choice of Qt Core's features, and kept in
# FOLDER/<version>; a later call finds it there.
#
# Why: Debian's Qt is not built with ThreadSanitizer. Its mutexes wait on futexes and its
# reference counts are atomics TSan does not see, so every queued signal from a worker
# thread (the event is made on the worker and read on the main thread) looked like a race.
# Qt built with TSan tells TSan about its own locks (qtsan_impl.h), so the run sees the
# order Qt really gives, and only a race of ours is reported. The test programs find this
# library first through their run path; programs not of this build (lupdate, say) keep
# Debian's.
#
# The source comes through apt, whose lists of Debian's source packages are signed: apt
# checks the files it downloads against them. Its lists and downloads are kept in
# FOLDER/apt, apart from the system's own.
build_tsan_qtcore() {
  local folder=$1 version package
  package=$(dpkg-query -W -f='${source:Package}' libqt6core6)
  version=$(dpkg-query -W -f='${source:Version}' libqt6core6)
  local here=$folder/$version

  # Qt Core alone, with the features Debian's build gives it (debian/rules); the other
  # modules are not needed by the programs run under TSan, which link Qt Core only.
  # forkfd_pidfd is off: with it QProcess starts a program through clone(CLONE_VM |
  # CLONE_VFORK), and the child then runs instrumented code in the parent's memory
  # unseen by TSan, which corrupts its record of the parent (false reports after a
  # QProcess start, as the command line's --exec makes). Without it QProcess forks.
  local options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX="$here/unused"
    -DFEATURE_sanitize_thread=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DBUILD_WITH_PCH=OFF
    -DFEATURE_gui=OFF -DFEATURE_widgets=OFF -DFEATURE_network=OFF -DFEATURE_sql=OFF
    -DFEATURE_printsupport=OFF -DFEATURE_dbus=OFF -DFEATURE_testlib=OFF -DFEATURE_xml=OFF
    -DFEATURE_concurrent=OFF -DFEATURE_mimetype_database=OFF -DFEATURE_doubleconversion=ON
    -DFEATURE_glib=ON -DFEATURE_icu=ON -DFEATURE_pcre2=ON -DFEATURE_system_pcre2=ON
    -DFEATURE_system_libb2=ON -DFEATURE_rpath=OFF -DFEATURE_relocatable=OFF
    -DFEATURE_forkfd_pidfd=OFF)
  if [[ -f $here/done && $(<"$here/done") == "${options[*]}" ]]; then
    echo "$here/build/lib"
    return 0
  fi

  if [[ ! -f $here/source/.unpacked ]]; then
    rm -rf "$here"
    mkdir -p "$here" "$folder/apt/lists/partial" "$folder/apt/cache/archives/partial" "$folder/apt/sources" ||
      return 1
    # Debian's source lists for the suites this machine installs from.
    local suites
    suites=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 'Created-By: Packages' 2>/dev/null | sort -u)
    [[ -n $suites ]] || suites="http://deb.debian.org/debian/ bookworm"
    local signed=""
    [[ -f /usr/share/keyrings/debian-archive-keyring.gpg ]] &&
      signed="[signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] "
    : >"$folder/apt/sources/source.list"
    while read -r uri suite; do
      echo "deb-src $signed$uri $suite main" >>"$folder/apt/sources/source.list"
    done <<<"$suites"
    local apt=(apt-get -q -o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$folder/apt/sources"
      -o "Dir::State::Lists=$folder/apt/lists" -o "Dir::Cache=$folder/apt/cache" -o Debug::NoLocking=1
      -o APT::Sandbox::User="$(id -un)")
    echo "Fetching the source of $package $version through apt, to build Qt Core with ThreadSanitizer" >&2
    "${apt[@]}" update >&2 &&
      (cd "$here" && "${apt[@]}" source --download-only "$package=$version" >&2) &&
      (cd "$here" && dpkg-source --no-check -x ./*.dsc source >/dev/null) &&
      touch "$here/source/.unpacked" || {
      echo "Could not fetch and unpack the source of $package $version" >&2
      return 1
    }
  fi

  echo "Building Qt Core $version with ThreadSanitizer (about ten minutes on two cores; log in $here/build.log)" >&2
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  rm -f "$here/done"
  # Paths relative to the folder in ccache's keys, so that another clone's build finds this one's.
  cmake -G Ninja -S "$here/source" -B "$here/build" "${launcher[@]}" "${options[@]}" >"$here/build.log" 2>&1 &&
    CCACHE_BASEDIR=$here CCACHE_NOHASHDIR=1 cmake --build "$here/build" --target Core -j"$(nproc)" \
      >>"$here/build.log" 2>&1 || {
    tail -n 40 "$here/build.log" >&2
    echo "Building Qt Core with ThreadSanitizer failed; the whole log is $here/build.log" >&2
    return 1
  }
  echo "${options[*]}" >"$here/done" || return 1
  echo "$here/build/lib"
}
