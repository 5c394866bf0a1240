#pragma once

// How the process's heap gives memory back to the system.
namespace Memoria {

// The send cycle zips thousands of small files, and each zip takes about 256 KB
// of compressor state and gives it back at once. With glibc's defaults that
// memory goes back to the system after every file and is faulted in again,
// page by page, for the next one. Called once at start: the heap keeps a margin
// of 1 MB when it grows and gives back only what passes 8 MB of free space.
void manterFolgaDoHeap();

}  // namespace Memoria
