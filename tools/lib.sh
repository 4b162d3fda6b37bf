# Shared by the build scripts (sourced, not run): the number of build jobs and the configure
# step that reuses a build tree where it can.
#   FILEFG_JOBS   build and test jobs (default: the cores this process may use)

jobs=${FILEFG_JOBS:-$(nproc)}

# configure PRESET [CMAKE ARGS...]: configures the preset's tree, keeping what it already holds.
# A tree cmake cannot reuse (made with another generator or from another source folder) is
# configured anew. cmake's output goes to build-logs/configure-PRESET.log, shown on failure.
configure() {
  local preset=$1
  shift
  local log=build-logs/configure-$preset.log
  mkdir -p build-logs
  if ! cmake --preset "$preset" "$@" >"$log" 2>&1; then
    echo "$preset: the build tree cannot be reused; configuring it anew" >&2
    cmake --preset "$preset" --fresh "$@" >"$log" 2>&1 || { cat "$log" >&2; return 1; }
  fi
}
