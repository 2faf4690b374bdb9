// Sanitizer builds only: shared objects are never unloaded, so that LeakSanitizer can still
// name the GL driver's modules in its stacks at exit and the suppressions in tests/lsan.supp
// match them. The driver keeps some allocations until the process ends.
extern "C" int dlclose(void*) { return 0; }
