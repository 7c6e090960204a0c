// A library with a thread-local block of its own, opened at run time by dynamic_tls.cpp.
thread_local char g_block[40];
extern "C" void *touchThreadBlock() { return g_block; }
