# Sourced by run.sh, test.sh and try-with-simulator.sh: the one build
# directory they share and how it is configured, so that each reuses what
# the others built. A build with options of its own (test.sh -DOSTRELL_...)
# gets a directory of its own and never changes what build/ holds.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build"

# Installs the missing Debian packages and configures $build with the given
# CMake options. A folder configured before is left to the build system,
# which runs CMake again by itself when a CMakeLists.txt or the files a
# folder globs change; so a later start with nothing changed goes straight
# to a build that finds nothing to do. That build is Ninja's: it finds so in
# about a tenth of a second, where make walked every target for a second.
# The folder's name holds its options, so the same options always meet the
# folder they configured.
configure() {
  "$root/scripts/install-deps.sh"
  if [ $# -gt 0 ]; then
    local name
    name=$(printf '%s' "$*" | sed -e 's/-D//g' | tr 'A-Z' 'a-z' | tr -c 'a-z0-9' '_')
    build="$root/build-$name"
  fi
  if [ -f "$build/CMakeCache.txt" ] && [ -f "$build/build.ninja" ]; then
    return
  fi
  forget_other_generator
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}

# CMake refuses to change the generator of a configured folder, and a folder
# from before the scripts chose Ninja holds a Makefile build. What that
# generator wrote goes (its cache, its CMakeFiles with the objects, its
# Makefiles), so the folder is configured anew; the programs in it are built
# over and any other file in it stays.
forget_other_generator() {
  local cache="$build/CMakeCache.txt" generator
  [ -f "$cache" ] || return 0
  generator=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$cache")
  [ "$generator" != Ninja ] || return 0
  echo "${build#"$root"/}/ was configured for ${generator:-another generator}; configuring it anew for Ninja" >&2
  rm -f "$cache"
  find "$build" -name CMakeFiles -prune -exec rm -rf {} +
  find "$build" -name Makefile -delete
}
