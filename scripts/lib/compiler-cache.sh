# Sourced by every script that configures a build: one way to put ccache in
# front of the compiler. The test suite builds the core several times (the
# presets, then three releases of the same commit in scratch folders); with
# the cache, a compilation that was made once is not made again.
# shellcheck shell=bash

# Exports what CMake and ccache read, when ccache is installed and the caller
# has chosen no other launcher: ccache as the compiler launcher of every
# build configured from now on, and SOURCE_ROOT as its base folder. Paths
# under it are hashed relative to the build folder, and the build folder
# itself is not hashed (its name leaves the objects through
# -ffile-prefix-map), so the same sources built at the same depth in another
# clone or scratch folder hit the cache. Only the first configure of a build
# folder reads the launcher; CCACHE_DISABLE=1 still compiles everything, with
# the command line as CMake wrote it.
use_compiler_cache() {  # source root
  case "${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}" in ccache | */ccache) ;; *) return 0 ;; esac
  command -v ccache >/dev/null || return 0
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache CCACHE_BASEDIR=$1 CCACHE_NOHASHDIR=1
}
