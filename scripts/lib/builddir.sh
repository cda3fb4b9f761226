# Sourced by the scripts that build: picks the build folder and exports it as BUILD_DIR.
#
# use_build_dir SOURCE_ROOT
# BUILD_DIR, when set, is used as it is, unless another account made it. Otherwise the
# folder is build/ in the source tree when it belongs to this account (or can be made
# there). A build/ that another account made (root ran scripts/test there, say) is left
# alone: this account builds in build-<user>/ beside it, or, when the source tree is not
# writable, in ~/.cache/velmora-downloader/; a note says where.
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

  local dir=$root/build user reason
  user=$(id -un)
  if [[ -e $dir && ! -O $dir ]]; then
    reason="$dir belongs to $(stat -c %U "$dir")"
  elif [[ ! -e $dir && ! -w $root ]]; then
    reason="$root is not writable for $user"
  fi
  if [[ -n ${reason:-} ]]; then
    if [[ -w $root && ( ! -e $root/build-$user || -O $root/build-$user ) ]]; then
      dir=$root/build-$user
    else
      dir=${XDG_CACHE_HOME:-$HOME/.cache}/velmora-downloader/build-$(printf %s "$root" | md5sum | cut -c1-8)
    fi
    echo "Note: $reason; building in $dir instead." >&2
  fi
  export BUILD_DIR=$dir
}
