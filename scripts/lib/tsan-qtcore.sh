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
    # Debian's source lists for the Debian suites this machine installs from: a suite
    # whose release file apt holds says "Origin: Debian" (another vendor's repository
    # would not pass the check against Debian's keyring below and end the update).
    local suites="" uri suite
    while read -r uri suite; do
      [[ -n $uri ]] && debian_suite "$uri" "$suite" && suites+="$uri $suite"$'\n'
    done < <(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 'Created-By: Packages' 2>/dev/null | sort -u)
    [[ -n $suites ]] || suites="http://deb.debian.org/debian/ bookworm"$'\n'
    local signed=""
    [[ -f /usr/share/keyrings/debian-archive-keyring.gpg ]] &&
      signed="[signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] "
    : >"$folder/apt/sources/source.list"
    while read -r uri suite; do
      [[ -n $uri ]] && echo "deb-src $signed$uri $suite main" >>"$folder/apt/sources/source.list"
    done <<<"$suites"
    local apt=(apt-get -q -o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$folder/apt/sources"
      -o "Dir::State::Lists=$folder/apt/lists" -o "Dir::Cache=$folder/apt/cache" -o Debug::NoLocking=1
      -o APT::Sandbox::User="$(id -un)")
    echo "Fetching the source of $package $version through apt, to build Qt Core with ThreadSanitizer" >&2
    "${apt[@]}" update >&2 || {
      echo "Could not read Debian's lists of source packages" >&2
      return 1
    }
    # A point release may have replaced the installed version's source on the mirror:
    # then the newest source of the same upstream version is as good a base.
    local source_version
    source_version=$(nearest_source_version "$package" "$version" "${apt[@]}") || {
      echo "No source of $package with the upstream version of $version is on the mirror" >&2
      return 1
    }
    [[ $source_version == "$version" ]] ||
      echo "The source of $package $version is no longer on the mirror; building $source_version, the nearest of the same upstream version" >&2
    (cd "$here" && "${apt[@]}" source --download-only "$package=$source_version" >&2) &&
      (cd "$here" && dpkg-source --no-check -x ./*.dsc source >/dev/null) &&
      touch "$here/source/.unpacked" || {
      echo "Could not fetch and unpack the source of $package $source_version" >&2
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

# debian_suite URI SUITE: whether apt's release file of that suite says it is Debian's.
# Without a release file to look at (lists not fetched yet) the suite is taken when its
# address is one of Debian's own hosts.
debian_suite() {
  local uri=$1 suite=$2 name file
  name=${uri#*://}
  name=${name%/}
  name=${name//\//_}_dists_${suite//\//_}
  for file in /var/lib/apt/lists/"${name}"_InRelease /var/lib/apt/lists/"${name}"_Release; do
    [[ -f $file ]] && { grep -q '^Origin: Debian$' "$file"; return; }
  done
  [[ $uri =~ ^https?://(deb|security|ftp\.[a-z]+)\.debian\.org/ ]]
}

# nearest_source_version PACKAGE VERSION APT-GET...: VERSION when the lists hold that
# source, else the newest source of the same upstream version (VERSION without its
# Debian revision); fails when there is none.
nearest_source_version() {
  local package=$1 version=$2
  shift 2
  local upstream=${version%-*} candidates best="" v
  candidates=$("${@/#apt-get/apt-cache}" showsrc "$package" 2>/dev/null | sed -n 's/^Version: //p' | sort -u)
  for v in $candidates; do
    [[ $v == "$version" ]] && { echo "$version"; return 0; }
  done
  for v in $candidates; do
    [[ ${v%-*} == "$upstream" ]] || continue
    if [[ -z $best ]] || dpkg --compare-versions "$v" gt "$best"; then best=$v; fi
  done
  [[ -n $best ]] && echo "$best"
}
