// What the sanitizers should know of the libraries we link but did not build with them. The
// hooks are read by the sanitizer runtimes at start; without a sanitizer nothing calls them.

extern "C" {

// The HEIC encoder that the fixtures use to write sample photos keeps buffers until exit.
const char* __lsan_default_suppressions() { return "leak:libx265.so\n"; }

}
