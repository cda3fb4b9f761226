# Sourced by the scripts that build: picks the build folder and exports it as BUILD_DIR.
#
# use_build_dir SOURCE_ROOT
# BUILD_DIR, when set, is used as it is, unless another account made it. Otherwise the
# folder is build/ in the source tree when it is this account's, or is still to be made in
# a tree of this account's. Builds of other accounts are left alone, and no account leaves
# its files in a tree that is not its own: in its own tree whose build/ another account
# made (root ran scripts/test there, say) it builds in build-<user>/, in a tree of another
# account's in ~/.cache/velmora-downloader/; a note says where.
use_build_dir() {
  local root=$1
  if [[ -n ${BUILD_DIR:-} ]]; then
    if [[ -e $BUILD_DIR && ! -O $BUILD_DIR ]]; then
      echo "The build folder $BUILD_DIR belongs to $(stat -c %U "$BUILD_DIR"), not to $(id -un)." >&2
      echo "Set BUILD_DIR to a folder of your own, or have $(stat -c %U "$BUILD_DIR") remove it." >&2
      return 1
    fi
    export BUILD_DIR
    return 0
  fi

  local dir=$root/build user
  user=$(id -un)
  if [[ -e $dir && -O $dir ]] || [[ ! -e $dir && -O $root && -w $root ]]; then
    export BUILD_DIR=$dir
    return 0
  fi
  local reason
  if [[ -e $dir ]]; then
    reason="$dir belongs to $(stat -c %U "$dir")"
  else
    reason="$root belongs to $(stat -c %U "$root")"
  fi
  if [[ -O $root && -w $root && ( ! -e $root/build-$user || -O $root/build-$user ) ]]; then
    dir=$root/build-$user
  else
    dir=${XDG_CACHE_HOME:-$HOME/.cache}/velmora-downloader/build-$(printf %s "$root" | md5sum | cut -c1-8)
  fi
  echo "Note: $reason; building for $user in $dir instead." >&2
  export BUILD_DIR=$dir
}
