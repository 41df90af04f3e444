# `cmake --graphviz=targets.dot BUILD_DIR` prints the folders' library graph and the kz9 command:
# one file, our own targets only (no system libraries, test or benchmark programs).
set(GRAPHVIZ_EXTERNAL_LIBS OFF)
set(GRAPHVIZ_GENERATE_PER_TARGET OFF)
set(GRAPHVIZ_GENERATE_DEPENDERS OFF)
set(GRAPHVIZ_IGNORE_TARGETS "kz9_deps;kz9_tests;kz9_jvm_tests;kz9_bench;kz9_java;kz9_jvm_test_java")
