// A failure report names the failing call by its address relative to where the program was
// loaded. A WebAssembly module has no load address of its own (its code is not in its memory),
// so this marker in the module's data stands for it: fixed for a build, like the return
// addresses it is compared with, which the browser gives as offsets in the module's code.
extern "C" {
extern char __executable_start;
char __executable_start = 0;
}
