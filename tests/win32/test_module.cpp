// A module for the loader's tests: one function and one variable exported.
extern "C" __attribute__((visibility("default"))) int TestModuleAnswer() { return 42; }
extern "C" {
__attribute__((visibility("default"))) int TestModuleCounter = 0;
}
