#pragma once

namespace fotolode {

// A read-only SQLite VFS for databases this process holds by descriptor alone, such as a file with
// no name: a main database named "/proc/self/fd/N" is read through a duplicate of descriptor N.
// SQLite's own VFS cannot: it resolves the name's link to the text the kernel shows for it
// ("/tmp/#1234 (deleted)") and refuses to open a link at all. Every other file, and every other
// call, goes to the default VFS. Registered on first use; the answer is its name.
const char* descriptorDatabaseVfs();

}  // namespace fotolode
