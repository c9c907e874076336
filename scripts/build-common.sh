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
# to a build that finds nothing to do. The folder's name holds its options,
# so the same options always meet the folder they configured.
configure() {
  "$root/scripts/install-deps.sh"
  if [ $# -gt 0 ]; then
    local name
    name=$(printf '%s' "$*" | sed -e 's/-D//g' | tr 'A-Z' 'a-z' | tr -c 'a-z0-9' '_')
    build="$root/build-$name"
  fi
  if [ ! -f "$build/CMakeCache.txt" ] || [ ! -f "$build/Makefile" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  fi
}
