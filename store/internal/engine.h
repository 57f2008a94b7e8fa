// Engine state of the record store: the started flag and the open list, and the closing
// of every open fileblock when the program ends.
//
// The open list owns every open Fileblock, in the order of opening.
//
// Closing at the end of the program:
//  - A normal exit (return from main, exit()) closes every open fileblock as
//    FileblockClose does, through an atexit hook registered by the first successful
//    StartRecordStore (after the page pool is built, so the hook runs while it lives).
//  - SIGTERM and SIGHUP: the store's handler only records the signal when fileblocks are
//    open. The program's main loops (the console's key wait among them) poll
//    PendingTerminationSignal() and, at a point where no operation is half done, call
//    TerminateForPendingSignal(), which closes everything outside any signal handler and
//    then ends the process with the signal as before. A signal that finds no fileblock
//    open, or arrives while one is already pending, ends the process at once by the
//    disposition that was in place before the store started (a program that never
//    polls still dies on the second signal). A signal ignored before the start (nohup)
//    stays ignored. A handler installed before the store started is called after the
//    signal is recorded: a console that ends the program with exit() at its next key
//    wait then closes every fileblock through the atexit hook.
#pragma once

#include <memory>
#include <vector>

#include "store/errors.h"
#include "store/internal/fileblock.h"

namespace store {

bool StoreStarted();
void SetStoreStarted(bool started);

// True when handle is one of the open fileblocks and carries the validity mark. Safe on
// any pointer value: it is looked up in the open list before it is dereferenced.
bool IsOpenHandle(const Fileblock* handle);

// Takes ownership of an opened fileblock; kErrNoOpenMemory when the list cannot grow.
Status AdoptOpenFileblock(std::unique_ptr<Fileblock> fb);
// Removes fb from the open list and hands it back (null when it is not there).
std::unique_ptr<Fileblock> ReleaseOpenFileblock(const Fileblock* fb);
// The open fileblocks in the order of opening.
std::vector<Fileblock*> OpenFileblocks();

// Installs the atexit hook and the SIGTERM/SIGHUP handlers, once per process.
void InstallClosingAtExit();
// Closes every open fileblock as FileblockClose does, ignoring errors (a fileblock whose
// close fails stays unclean on disk, as it should). Safe to call more than once.
void CloseAllAtExit();
// 0, or the SIGTERM/SIGHUP that arrived while fileblocks were open.
int PendingTerminationSignal();
// Closes every open fileblock and re-raises the pending signal with the disposition
// it had before the store started. Returns only if that disposition lets the process
// live (then the pending signal is cleared).
void TerminateForPendingSignal();

}  // namespace store
