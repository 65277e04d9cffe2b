// A loadable module with no dependencies, for the InitializeLibrary tests:
// they ask the loader whether it is resident after the call.
extern "C" int zelk_test_module_marker() { return 42; }
