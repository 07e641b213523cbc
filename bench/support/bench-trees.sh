# Sourced by the benchmarks' scripts: building a benchmark in a tree, and the tree of another
# commit that runs the same benchmark on that commit's code.

# velmor_build_bench TREE BUILD TARGET
velmor_build_bench() {
    [ -f "$1/devstack/node_modules/.velmor-lock" ] || "$1/scripts/setup.sh" >/dev/null
    VELMOR_BUILD_DIR="$2" "$1/scripts/build.sh" "$3" >/dev/null
}

# velmor_before_tree ROOT COMMIT FOLDER: prints the path of a work tree of COMMIT in FOLDER
# (made once), with ROOT's bench/support and bench/workspace copied over its own.
velmor_before_tree() {
    local commit tree
    commit="$(git -C "$1" rev-parse --short "$2")"
    tree="$3/before-$commit"
    [ -d "$tree" ] || git -C "$1" worktree add --detach "$tree" "$commit" >/dev/null
    git -C "$tree" checkout -q -- bench
    cp -r "$1/bench/support" "$1/bench/workspace" "$tree/bench/"
    echo "$tree"
}
