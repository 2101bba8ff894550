// NoExports.dll: a loadable library without the Dll* functions, for activation's refusal.
extern "C" __attribute__((visibility("default"))) int ComTestNotAServer() { return 1; }
