# Sourced by the bench scripts after "set -euo pipefail": source_dir, and
# build, the build directory given as the script's first argument (build/ of
# the source tree by default), configured for Release when it is not there.
source_dir=$(cd "$(dirname "${BASH_SOURCE[1]}")/.." && pwd)
build=$(cd "${1:-$source_dir/build}" 2>/dev/null && pwd || true)
if [ -z "$build" ]; then
    build=$source_dir/build
    cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
