# Compiles through ccache when it is installed (scripts/install-deps.sh
# installs it) and no launcher was chosen. Paths under the source folder are
# rewritten relative to the build folder, and the build folder is left out
# of the cache's key, so build folders side by side in the source folder
# (build/, build-dev/, build-update-e2e/) share what any of them compiled:
# the tests that build the program again compile only what differs.
find_program(TESS_CCACHE ccache)
if(TESS_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER AND NOT DEFINED ENV{CMAKE_CXX_COMPILER_LAUNCHER})
  set(launcher env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=true ${TESS_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()
